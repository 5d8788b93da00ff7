#pragma once

#include "editors/DeviceEditor.h"

#include <functional>

/** A device's own web page in an embedded browser. The browser is created on the next turn
    of the message loop, since creating it waits for the browser process to start.
*/
class BrowserEditor : public DeviceEditor,
                      private juce::AsyncUpdater
{
public:
    /** Makes the component that shows a page and loads a page into it. The program uses
        JUCE's web browser, which runs in a child process started from the program's own
        executable; tests use a stand-in.
    */
    struct Backend
    {
        std::function<std::unique_ptr<juce::Component>()> create;
        std::function<void (juce::Component& browser, const juce::String& url)> load;

        /** JUCE's WebBrowserComponent, keeping its page loaded while the window is minimised. */
        static Backend webBrowser();
    };

    BrowserEditor (const juce::String& name, juce::ValueTree node, const juce::String& url,
                   Backend backend = Backend::webBrowser());
    ~BrowserEditor() override;

    /** The page of a device at ipAddress: "http://" and the address when it is a dotted
        decimal IPv4 address, otherwise empty text. The address comes from the known-device
        file, so anything else (a host name, a path, another scheme) must not become a page.
    */
    static juce::String pageAddressFor (const juce::String& ipAddress);

    /** The short page shown in place of a device page that could not be loaded: the page's
        address, what failed (the browser's own words) and that the device may be starting up,
        as a self-contained HTML text. Both texts are escaped.
    */
    static juce::String unreachablePage (const juce::String& pageURL, const juce::String& error);

    /** unreachablePage as a data: URL, which the browser can load without the network. */
    static juce::String unreachablePageURL (const juce::String& pageURL, const juce::String& error);

    /** True for the browser's reports that are no failure of the device: a load cancelled or
        interrupted by the next one (a click, a reload).
    */
    static bool isLoadSuperseded (const juce::String& error);

    /** True for four decimal numbers 0 to 255 joined by dots, written without leading zeros. */
    static bool isDottedIPv4 (const juce::String& text);

    const juce::String& getURL() const noexcept { return url; }

    /** The browser, once created; null before. */
    juce::Component* getBrowser() const noexcept { return browser.get(); }

    void resized() override;

private:
    void handleAsyncUpdate() override;

    Backend backend;
    std::unique_ptr<juce::Component> browser;
    juce::String url;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserEditor)
};
