#include "comms/BrowserEthernetDevice.h"
#include "comms/DeviceRef.h"
#include "comms/Notifier.h"
#include "comms/W9EthernetDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Named
{
    virtual ~Named() = default;
    virtual void hear() = 0;
};

struct Recorder : public Named
{
    Recorder (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (l) {}

    void hear() override
    {
        log.push_back (name);

        if (onHear)
            onHear();
    }

    std::string name;
    std::vector<std::string>& log;
    std::function<void()> onHear;
};

struct WalkCase
{
    const char* what;
    int caller;   // the listener whose callback changes the list
    int removed;   // the listener it removes (-1: none)
    int added;   // a listener it adds (-1: none)
    std::vector<std::string> expected;
};
}   // namespace

// Listeners a, b, c, d are added in that order, so a walk calls d, c, b, a.
TEST (Notifier, ChangesDuringAWalkNeverRepeatOrSkipAListener)
{
    const std::vector<WalkCase> cases {
        { "nothing changes", 2, -1, -1, { "d", "c", "b", "a" } },
        { "c removes itself", 2, 2, -1, { "d", "c", "b", "a" } },
        { "c removes a, called later", 2, 0, -1, { "d", "c", "b" } },
        { "c removes b, the next one", 2, 1, -1, { "d", "c", "a" } },
        { "c removes d, called already", 2, 3, -1, { "d", "c", "b", "a" } },
        { "b removes a, the last one", 1, 0, -1, { "d", "c", "b" } },
        { "d removes a, far below", 3, 0, -1, { "d", "c", "b" } },
        { "c adds e: heard from the next walk on", 2, -1, 4, { "d", "c", "b", "a" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<std::string> log;
        std::vector<std::unique_ptr<Recorder>> all;

        for (auto n : { "a", "b", "c", "d", "e" })
            all.push_back (std::make_unique<Recorder> (n, log));

        Notifier<Named> notifier;

        for (int i = 0; i < 4; ++i)
            notifier.addListener (all[(size_t) i].get());

        all[(size_t) c.caller]->onHear = [&] {
            if (c.removed >= 0)
                notifier.removeListener (all[(size_t) c.removed].get());

            if (c.added >= 0)
                notifier.addListener (all[(size_t) c.added].get());
        };

        notifier.notifyListeners ([] (Named& l) { l.hear(); });
        EXPECT_EQ (log, c.expected);
    }
}

TEST (Notifier, NestedWalksBothFollowARemoval)
{
    std::vector<std::string> log;
    Recorder a ("a", log), b ("b", log), c ("c", log);
    Notifier<Named> notifier;
    notifier.addListener (&a);
    notifier.addListener (&b);
    notifier.addListener (&c);

    bool nested = false;
    c.onHear = [&] {
        if (nested)
            return;

        nested = true;
        b.onHear = [&] { notifier.removeListener (&a); };
        notifier.notifyListeners ([] (Named& l) { l.hear(); });   // c, b (removes a)
    };

    notifier.notifyListeners ([] (Named& l) { l.hear(); });   // c [c, b], b (removes a again: no-op)
    EXPECT_EQ (log, (std::vector<std::string> { "c", "c", "b", "b" }));
    EXPECT_FALSE (notifier.hasListener (&a));
}

TEST (DeviceRef, EachKindGetsItsOwnTypeBackAndTurnsNullWhenDeleted)
{
    // Port 1 on loopback refuses at once: the objects exist without a device behind them.
    auto w9 = std::make_unique<W9EthernetDevice> ("127.0.0.1", "02-00-00-00-00-01", 1);
    auto browser = std::make_unique<BrowserEthernetDevice> ("127.0.0.1", "02-00-00-00-00-02", 1);

    DeviceRef<W9Device> w9Ref (w9.get());
    DeviceRef<BrowserDevice> browserRef (browser.get());
    DeviceRef<ZVKDevice> anyRef (w9.get());

    W9Device* asW9 = w9Ref;
    BrowserDevice* asBrowser = browserRef.get();
    EXPECT_EQ (asW9, w9.get());
    EXPECT_EQ (asBrowser, browser.get());
    EXPECT_EQ (anyRef.get(), static_cast<ZVKDevice*> (w9.get()));

    w9.reset();
    EXPECT_EQ (w9Ref.get(), nullptr);
    EXPECT_EQ (anyRef.get(), nullptr);
    EXPECT_TRUE (w9Ref.wasObjectDeleted());
    EXPECT_NE (browserRef.get(), nullptr);

    browser.reset();
    EXPECT_EQ (browserRef.get(), nullptr);
}
