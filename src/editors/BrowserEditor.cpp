#include "editors/BrowserEditor.h"

BrowserEditor::BrowserEditor (const juce::String& name, juce::ValueTree deviceNode, const juce::String& pageURL,
                              Backend backendToUse)
    : DeviceEditor (name, deviceNode),
      backend (std::move (backendToUse)),
      url (pageURL)
{
    triggerAsyncUpdate();
}

BrowserEditor::~BrowserEditor()
{
    cancelPendingUpdate();
}

void BrowserEditor::handleAsyncUpdate()
{
    if (browser != nullptr || backend.create == nullptr)
        return;

    browser = backend.create();

    if (browser == nullptr)
        return;

    addAndMakeVisible (browser.get());

    if (backend.load != nullptr)
        backend.load (*browser, url);

    resized();
}

void BrowserEditor::resized()
{
    if (browser != nullptr)
        browser->setBounds (getLocalBounds().withTrimmedBottom (16));
}

//==============================================================================
bool BrowserEditor::isDottedIPv4 (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", {});

    if (parts.size() != 4)
        return false;

    for (const auto& part : parts)
    {
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789"))
            return false;

        // A leading zero reads as octal in URL parsers: 010 would be a different host.
        if (part.length() > 1 && part[0] == '0')
            return false;

        if (part.getIntValue() > 255)
            return false;
    }

    return true;
}

juce::String BrowserEditor::pageAddressFor (const juce::String& ipAddress)
{
    return isDottedIPv4 (ipAddress) ? "http://" + ipAddress : juce::String();
}

//==============================================================================
BrowserEditor::Backend BrowserEditor::Backend::webBrowser()
{
    Backend b;

    b.create = []() -> std::unique_ptr<juce::Component> {
        // The browser process is this executable started again with a special argument; only
        // the program itself answers it, so a host without the application object gets none.
        if (! juce::JUCEApplicationBase::isStandaloneApp())
            return nullptr;

        return std::make_unique<juce::WebBrowserComponent> (
            juce::WebBrowserComponent::Options().withKeepPageLoadedWhenBrowserIsHidden());
    };

    b.load = [] (juce::Component& c, const juce::String& pageURL) {
        if (auto* web = dynamic_cast<juce::WebBrowserComponent*> (&c))
            web->goToURL (pageURL);
    };

    return b;
}
