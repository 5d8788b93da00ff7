#include "update/FlashUpdateReporter.h"

FlashUpdateReporter::FlashUpdateReporter (BrowserDevice* d, Observer o)
    : device (d), observer (std::move (o))
{
}

void FlashUpdateReporter::setSection (const juce::String& text)
{
    section = text;
    percent = 0;
    publish();
}

void FlashUpdateReporter::setProgress (int newPercent)
{
    if (newPercent == percent)
        return;

    percent = newPercent;
    publish();
}

void FlashUpdateReporter::publish()
{
    if (observer != nullptr)
        observer (section, percent);

    if (device.get() == nullptr)
        return;

    juce::MessageManager::callAsync ([target = device, text = section, value = percent] {
        if (auto* d = target.get())
        {
            d->getUpdateSection() = text;
            d->getUpdateProgress() = value;
        }
    });
}
