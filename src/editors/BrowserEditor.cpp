#include "editors/BrowserEditor.h"

#include "editors/FloatingWindow.h"

namespace
{
/** JUCE's browser, showing a short page of its own when the device's page cannot be loaded
    instead of the browser's bare error text.
*/
class DevicePageBrowser : public juce::WebBrowserComponent
{
public:
    DevicePageBrowser() : WebBrowserComponent (Options().withKeepPageLoadedWhenBrowserIsHidden()) {}

    void goToDevicePage (const juce::String& url)
    {
        pageURL = url;
        goToURL (url);
    }

    bool pageLoadHadNetworkError (const juce::String& error) override
    {
        if (! BrowserEditor::isLoadSuperseded (error))
            goToURL (BrowserEditor::unreachablePageURL (pageURL, error));

        // Our page replaces the browser's own.
        return false;
    }

    void windowCloseRequest() override
    {
        // The browser process asks this for Escape or Ctrl+W typed in the page: the window goes
        // as by its close button, once this call has returned to the browser that made it.
        juce::Component::SafePointer<juce::Component> self (this);

        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                if (auto* window = self->findParentComponentOfClass<FloatingWindow>())
                    window->closeButtonPressed();
        });
    }

private:
    juce::String pageURL;
};

juce::String escapeHtml (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;").replace ("'", "&#39;");
}
}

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
bool BrowserEditor::isLoadSuperseded (const juce::String& error)
{
    return error.containsIgnoreCase ("cancel") || error.containsIgnoreCase ("interrupted");
}

juce::String BrowserEditor::unreachablePage (const juce::String& pageURL, const juce::String& error)
{
    const auto address = escapeHtml (pageURL);
    const auto reason = escapeHtml (error.isNotEmpty() ? error : juce::String ("no reason given"));

    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Device page not reached</title>"
           "<style>body{font-family:sans-serif;background:#eeeeee;color:#17191c;margin:32px}"
           "h1{font-size:20px;color:#0e3c56}p{font-size:15px;line-height:1.4}"
           "code{background:#ffffff;padding:2px 6px;border:1px solid #cccccc}"
           "a{color:#1a5480}</style></head><body>"
           "<h1>The device's page could not be loaded</h1>"
           "<p>Address: <code>" +
        address + "</code></p>"
                  "<p>What failed: " +
        reason + "</p>"
                 "<p>A device that has just been switched on or restarted may still be starting: "
                 "its page comes up some seconds after it answers on the network. "
                 "<a href=\"" +
        address + "\">Try again</a></p>"
                  "<p>If it stays unreachable, check that the device is powered and connected, and "
                  "that this computer can reach its address.</p>"
                  "</body></html>";
}

juce::String BrowserEditor::unreachablePageURL (const juce::String& pageURL, const juce::String& error)
{
    const auto html = unreachablePage (pageURL, error);
    return "data:text/html;charset=utf-8;base64," + juce::Base64::toBase64 (html.toRawUTF8(), html.getNumBytesAsUTF8());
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

        return std::make_unique<DevicePageBrowser>();
    };

    b.load = [] (juce::Component& c, const juce::String& pageURL) {
        if (auto* web = dynamic_cast<DevicePageBrowser*> (&c))
            web->goToDevicePage (pageURL);
    };

    return b;
}
