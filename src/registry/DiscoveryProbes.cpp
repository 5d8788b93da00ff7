#include "registry/DiscoveryProbes.h"

DiscoveryProbes::DiscoveryProbes (Probe p, Say s, int limit)
    : probe (std::move (p)), say (std::move (s)), maxInHand (juce::jmax (1, limit))
{
}

DiscoveryProbes::~DiscoveryProbes()
{
    *alive = false;
}

DiscoveryProbes::Outcome DiscoveryProbes::admit (const juce::String& ip, const juce::String& mac, juce::uint32 nowMs)
{
    // One host is one device: while it is being asked, further answers from it say nothing
    // new, whatever MAC text they carry.
    if ((int) sendersInHand.size() >= maxInHand || ! sendersInHand.insert (ip).second)
    {
        dropped (ip, 1, nowMs);
        return Outcome::dropped;
    }

    std::weak_ptr<bool> stillHere = alive;

    probe (ip, mac, [this, stillHere, ip] {
        if (stillHere.lock() != nullptr)
            sendersInHand.erase (ip);
    });

    return Outcome::probed;
}

void DiscoveryProbes::noteDropped (int count, juce::uint32 nowMs)
{
    if (count > 0)
        dropped ({}, count, nowMs);
}

void DiscoveryProbes::dropped (const juce::String& ip, int count, juce::uint32 nowMs)
{
    numDropped += count;
    droppedInSpell += count;
    lastDropMs = nowMs;

    if (inSpell)
        return;

    inSpell = true;
    juce::String text ("Discovery answers dropped: more devices not known yet answered than can be asked who they are");

    if (ip.isNotEmpty())
        text << " (the first from " << ip << ")";

    say (ip, text + ".", true);
}

void DiscoveryProbes::tick (juce::uint32 nowMs)
{
    if (! inSpell || nowMs - lastDropMs < quietMs)
        return;

    inSpell = false;
    const auto count = droppedInSpell;
    droppedInSpell = 0;
    const auto text = "Discovery answers no longer dropped: " + juce::String (count) + (count == 1 ? " answer" : " answers") + " dropped in all.";
    say ({}, text, false);
}
