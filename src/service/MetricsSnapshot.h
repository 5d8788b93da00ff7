#pragma once

#include <memory>
#include <mutex>
#include <string>

/** The latest metrics text, handed from the thread that makes it to the threads that serve
    it. Serving takes a shared reference under a short lock and never waits for the maker.
*/
class MetricsSnapshot
{
public:
    void publish (std::string text)
    {
        auto fresh = std::make_shared<const std::string> (std::move (text));
        const std::lock_guard<std::mutex> guard (lock);
        latest = std::move (fresh);
    }

    /** The latest text; an empty text until the first is published. */
    std::shared_ptr<const std::string> get() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return latest;
    }

private:
    mutable std::mutex lock;
    std::shared_ptr<const std::string> latest { std::make_shared<const std::string>() };
};
