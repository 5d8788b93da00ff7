#pragma once

#include "editors/BrowserEditor.h"

namespace zvktest
{
/** A stand-in for the web browser: a plain component, and a list of the pages it was asked
    to load. A test runner cannot host the real browser, whose process is the program's own
    executable started again.
*/
struct FakeBrowserBackend
{
    std::shared_ptr<juce::StringArray> loaded = std::make_shared<juce::StringArray>();
    std::shared_ptr<int> created = std::make_shared<int> (0);

    BrowserEditor::Backend backend() const
    {
        BrowserEditor::Backend b;
        b.create = [c = created] {
            ++*c;
            return std::make_unique<juce::Component> ("fake browser");
        };
        b.load = [l = loaded] (juce::Component&, const juce::String& url) { l->add (url); };
        return b;
    }
};
}
