#include "view/DeviceViewItem.h"

#include "look/RemoteColours.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "registry/UserDialogs.h"
#include "view/DeviceViewEditor.h"
#include "view/DeviceViewPropertyEditor.h"
#include "view/FirmwareUpdateQuestion.h"
#include "view/MenuPresenter.h"
#include "view/RowIcons.h"

#include <algorithm>

using namespace DeviceIds;

namespace
{
const juce::Colour pendingColour { 0xff0000ff };
const juce::Colour offlineColour { 0xffff0000 };
const juce::Colour normalColour { 0xff000000 };
const juce::Colour progressFill { 0x3f008000 };
const juce::Colour progressTrack { 0xffeeeeee };
const juce::Colour progressFrame { 0xff808080 };
const juce::Colour buttonColour { 0xff555555 };
const juce::Colour lineColour { 0xff808080 };

enum MenuItems
{
    updateFirmwareItem = 1,
    loadConfigurationItem = 2,
    saveConfigurationItem = 3,
    clearUpdateFailedItem = 4,
    removeFromListItem = 5
};

bool isBusy (const juce::ValueTree& node)
{
    return (bool) node[DeviceUpdateProgress_RO];
}

juce::ValueTree findDeviceNode (const juce::ValueTree& parent, const juce::String& macAddress)
{
    for (const auto& child : parent)
    {
        if (child.hasProperty (MacAddress))
        {
            if (child[MacAddress].toString() == macAddress)
                return child;
        }
        else if (auto found = findDeviceNode (child, macAddress); found.isValid())
        {
            return found;
        }
    }

    return {};
}

/** Writes the request of a menu choice on the devices that the display tree shows now under
    the given MAC texts. A device that is no longer shown gets nothing.
*/
void requestOnDevices (juce::ValueTree root, const juce::StringArray& macAddresses, MenuItems choice)
{
    bool anyLoad = false;

    for (auto& mac : macAddresses)
    {
        // Looked up afresh each time: a request may make the registry rebuild the tree.
        auto device = findDeviceNode (root, mac);

        if (! device.isValid())
            continue;

        switch (choice)
        {
            case updateFirmwareItem:
                device.setProperty (DeviceWantsUpdate_RO, true, nullptr);
                break;

            case loadConfigurationItem:
                if (device.getType() == Browser)
                {
                    device.setProperty (DeviceWantsLoadConfig_RO, true, nullptr);
                    anyLoad = true;
                }
                break;

            case saveConfigurationItem:
                device.setProperty (DeviceSaveConfig_RO, true, nullptr);
                break;

            case clearUpdateFailedItem:
                device.removeProperty (DeviceUpdateFailed_RO, nullptr);
                break;

            case removeFromListItem:   // asked first, then done by the registry
                break;
        }
    }

    if (anyLoad)
        root.setProperty (DeviceLoadConfigs_RO, true, nullptr);
}

/** Counts the devices at any depth below a group that are offline, or online with an alarm. */
void countTrouble (const juce::ValueTree& group, int& offline, int& inAlarm)
{
    for (const auto& child : group)
    {
        if (! child.hasProperty (MacAddress))
        {
            countTrouble (child, offline, inAlarm);
        }
        else if (! (bool) child[Online_RO])
        {
            ++offline;
        }
        else if (child[DeviceAlarms_RO].toString().isNotEmpty())
        {
            ++inAlarm;
        }
    }
}

void collectSelected (juce::TreeViewItem& item, juce::Array<DeviceView::Item*>& result)
{
    if (item.isSelected())
        if (auto* i = dynamic_cast<DeviceView::Item*> (&item))
            result.add (i);

    for (int n = 0; n < item.getNumSubItems(); ++n)
        collectSelected (*item.getSubItem (n), result);
}
}

//==============================================================================
DeviceView::Item::Item (Editor& o, const juce::ValueTree& n)
    : owner (o), propertyEditor (&o.getPropertyEditor()), node (n)
{
    ++numItemsBuilt;
    node.addListener (this);
    setLinesDrawnForSubItems (true);

    openIcon = RowIcons::open();
    onlineIcon = RowIcons::online();
    statusIcon = RowIcons::status();

    busy = isBusy (node);
    setOpen (true);

    // Only a selected node has anything to restore; the others need no message.
    if ((bool) node[NodeSelected_RO])
        setPendingAction (PendingAction::restoreSelection);
}

DeviceView::Item::~Item()
{
    node.removeListener (this);

    mergedTree.removeListener (this);
    clearSubItems();
    cancelPendingUpdate();
}

bool DeviceView::Item::isDeviceNode (const juce::ValueTree& n)
{
    return n.hasProperty (MacAddress);
}

//==============================================================================
DeviceView::Item::RowLook DeviceView::Item::describeRow (const juce::ValueTree& n, bool isNodeBusy)
{
    const bool device = isDeviceNode (n);
    const bool online = n[Online_RO];
    const bool offline = device && ! online;
    const bool reachable = device && online && ! isNodeBusy;
    const bool wantsUpdate = n[DeviceWantsUpdate_RO];
    const bool hasProgress = n.hasProperty (DeviceUpdateProgress_RO);
    const bool updateComplete = n.hasProperty (DeviceUpdateComplete_RO);
    const bool updateFailed = n[DeviceUpdateFailed_RO];
    const bool hasSection = n.hasProperty (DeviceUpdateSection_RO);

    // A device found in its update mode waits there, at 0 % and without a section, until an
    // update starts or it is restarted: a bar would show nothing but an empty box.
    const bool waitingInUpdateMode = (bool) n[DeviceInUpdateMode_RO] && hasProgress && ! hasSection && (int) n[DeviceUpdateProgress_RO] == 0;
    const bool updating = hasProgress && ! offline && ! waitingInUpdateMode;
    const bool hasStatus = offline || wantsUpdate || hasProgress || updateComplete || updateFailed;

    RowLook look;
    look.updating = updating;
    look.progress = (int) n[DeviceUpdateProgress_RO];
    look.textX = updating ? updatingTextX : ((reachable || hasStatus) ? iconTextX : 0);

    // A failed update outshouts everything but a new request: the unit may not run at all.
    if (updateFailed && ! wantsUpdate)
        look.textColour = offlineColour;
    else if (updateComplete || hasProgress || wantsUpdate)
        look.textColour = pendingColour;
    else if (offline)
        look.textColour = offlineColour;
    else
        look.textColour = normalColour;

    // A device that gave no name (one met in its update mode) is told by its model and address.
    if (device && n.hasProperty (DeviceName) && n[DeviceName].toString().isEmpty())
        look.label = (n.getType().toString() + " " + n[IPAddress].toString()).trim();
    else if (n.hasProperty (DeviceName))
        look.label = n[DeviceName].toString();
    else if (n.hasProperty (NodeDescription_RO))
        look.label = n[NodeDescription_RO].toString();
    else
        look.label = n.getType().toString();

    if (wantsUpdate)
        look.suffix = " [Pending Update]";
    else if (updateFailed)
        look.suffix = " [Update Failed]";
    else if (updateComplete)
        look.suffix = " [Update Complete]";
    else if (offline)
        look.suffix = " [Offline]";
    else if (waitingInUpdateMode)
        look.suffix = " [In Update Mode]";
    else if (updating)
        look.suffix = n.hasProperty (DeviceUpdateSection_RO) ? " [" + n[DeviceUpdateSection_RO].toString() + "]"
                                                             : juce::String (" [Updating]");

    // Alarms are only known while the device answers.
    if (device && online && n.hasProperty (DeviceAlarms_RO))
        look.alarms = " [" + n[DeviceAlarms_RO].toString() + "]";

    if (! device)
        countTrouble (n, look.numOffline, look.numInAlarm);

    // Group nodes and the root have neither state nor icon, even with a stray property.
    if (device && hasStatus)
        look.icon = RowLook::Icon::status;
    else if (reachable)
        look.icon = (bool) n[DeviceOpen_RO] ? RowLook::Icon::open : RowLook::Icon::online;

    return look;
}

juce::String DeviceView::Item::offlineText (int numOffline)
{
    return numOffline > 0 ? juce::String (numOffline) + " offline" : juce::String();
}

juce::String DeviceView::Item::alarmText (int numInAlarm)
{
    return numInAlarm > 0 ? juce::String (numInAlarm) + (numInAlarm == 1 ? " alarm" : " alarms") : juce::String();
}

juce::String DeviceView::Item::getTooltip()
{
    if (isDeviceNode (node))
        return {};

    const auto look = describeRow (node, busy);
    juce::StringArray parts;

    if (look.numOffline > 0)
        parts.add (juce::String (look.numOffline) + (look.numOffline == 1 ? " device" : " devices") + " in this group offline");

    if (look.numInAlarm > 0)
        parts.add (juce::String (look.numInAlarm) + (look.numInAlarm == 1 ? " device" : " devices") + " in this group with an alarm");

    return parts.joinIntoString ("; ");
}

//==============================================================================
bool DeviceView::Item::mightContainSubItems()
{
    return node.getNumChildren() > 0;
}

juce::String DeviceView::Item::getUniqueName() const
{
    auto* parent = getParentItem();

    if (parent == nullptr)
        return "0";

    for (int i = 0; i < parent->getNumSubItems(); ++i)
        if (parent->getSubItem (i) == this)
            return juce::String (i);

    return "-1";
}

void DeviceView::Item::itemOpennessChanged (bool isNowOpen)
{
    clearSubItems();

    // An item opened before it belongs to a tree view is opened again by JUCE when it is
    // added: its rows are built then, once, instead of here and again there at every level.
    if (isNowOpen && getOwnerView() != nullptr)
        for (const auto& child : node)
            addSubItem (new Item (owner, child));
}

std::unique_ptr<juce::Component> DeviceView::Item::createItemComponent()
{
    if (node.hasProperty (DeviceOpen_RO))
        return std::make_unique<MouseTrap> (*this);

    return nullptr;
}

//==============================================================================
void DeviceView::Item::paintItem (juce::Graphics& g, int width, int height)
{
    const auto look = describeRow (node, busy);

    g.setFont (juce::Font ((float) height * 0.8f));

    if (isSelected())
    {
        g.setColour (RemoteColours::selection);
        g.fillRect (0, 0, width, height);
    }

    g.setColour (look.textColour);
    const auto text = look.label + look.suffix;
    g.drawText (text, look.textX, 0, width, height, juce::Justification::left, false);

    if (look.alarms.isNotEmpty())
    {
        const auto alarmX = look.textX + (int) std::ceil (g.getCurrentFont().getStringWidthFloat (text));
        g.setColour (RemoteColours::faultRed);
        g.setFont (g.getCurrentFont().boldened());
        g.drawText (look.alarms, alarmX, 0, width - alarmX, height, juce::Justification::left, false);
    }

    if (look.numOffline > 0 || look.numInAlarm > 0)
    {
        // " [2 offline, 1 alarm]": each count in the colour its devices' own rows use.
        const auto plain = g.getCurrentFont();
        auto x = (float) look.textX + plain.getStringWidthFloat (text);

        auto drawPart = [&] (const juce::String& part, juce::Colour colour, const juce::Font& font) {
            g.setColour (colour);
            g.setFont (font);
            g.drawText (part, juce::Rectangle<float> (x, 0.0f, (float) width - x, (float) height), juce::Justification::left, false);
            x += font.getStringWidthFloat (part);
        };

        drawPart (" [", look.textColour, plain);

        if (look.numOffline > 0)
            drawPart (offlineText (look.numOffline), offlineColour, plain);

        if (look.numOffline > 0 && look.numInAlarm > 0)
            drawPart (", ", look.textColour, plain);

        if (look.numInAlarm > 0)
            drawPart (alarmText (look.numInAlarm), RemoteColours::faultRed, plain.boldened());

        drawPart ("]", look.textColour, plain);
    }

    if (look.updating)
    {
        // A framed track, so that 0 % still reads as a bar on the white tree.
        g.setColour (progressTrack);
        g.fillRect (progressX, 3, progressWidth, height - 6);
        g.setColour (progressFill);
        g.fillRect (progressX, 3, juce::jlimit (0, 100, look.progress) * progressWidth / 100, height - 6);
        g.setColour (progressFrame);
        g.drawRect (progressX, 3, progressWidth, height - 6);
        g.setColour (look.textColour);
        g.drawText (juce::String (look.progress) + "%", progressX, 0, progressWidth, height,
                    juce::Justification::centred, false);
    }

    switch (look.icon)
    {
        case RowLook::Icon::status:
            g.setColour (look.textColour);
            g.drawImageAt (statusIcon, 2, 4, true);
            break;

        case RowLook::Icon::open:
            g.drawImageAt (openIcon, 2, 4);
            break;

        case RowLook::Icon::online:
            g.drawImageAt (onlineIcon, 2, 4);
            break;

        case RowLook::Icon::none:
            break;
    }
}

void DeviceView::Item::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area,
                                             juce::Colour, bool)
{
    juce::Path p;

    if (isOpen())
    {
        const auto c = area.getCentre();
        p.addTriangle (c.x - 5.0f, c.y - 7.0f, c.x + 5.0f, c.y - 7.0f, c.x, c.y);
    }
    else
    {
        p.addEllipse (area.reduced (area.getHeight() * 0.3f));
    }

    g.setColour (buttonColour);
    g.fillPath (p);
}

void DeviceView::Item::paintHorizontalConnectingLine (juce::Graphics& g, const juce::Line<float>& line)
{
    if (line.getEndX() > line.getStartX())
    {
        g.setColour (lineColour);
        g.drawHorizontalLine ((int) line.getStartY(), line.getStartX(), line.getEndX());
    }
}

void DeviceView::Item::paintVerticalConnectingLine (juce::Graphics& g, const juce::Line<float>& line)
{
    if (line.getEndY() > line.getStartY())
    {
        g.setColour (lineColour);
        g.drawVerticalLine ((int) line.getStartX(), line.getStartY(), line.getEndY());
    }
}

//==============================================================================
bool DeviceView::Item::isReachable() const
{
    return isDeviceNode (node) && (bool) node[Online_RO] && ! busy;
}

void DeviceView::Item::toggleEditor()
{
    if (! isReachable())
        return;

    node.setProperty (DeviceOpen_RO, ! (bool) node[DeviceOpen_RO], nullptr);
    repaintItem();
}

bool DeviceView::Item::openEditor()
{
    if (! isDeviceNode (node))
        return false;

    if (isReachable() && ! (bool) node[DeviceOpen_RO])
    {
        node.setProperty (DeviceOpen_RO, true, nullptr);
        repaintItem();
    }

    return true;
}

void DeviceView::Item::itemDoubleClicked (const juce::MouseEvent&)
{
    toggleEditor();
}

void DeviceView::Item::mouseDown (const juce::MouseEvent& e)
{
    // The icon square opens the editor on the first press; the second press of a double
    // click must not close it again at once.
    if (e.getNumberOfClicks() == 1)
        toggleEditor();
}

void DeviceView::Item::itemClicked (const juce::MouseEvent& e)
{
    // A failed update's mark can be dealt with while the device is away, and a device that is
    // away can be taken off the list.
    if (((bool) node[Online_RO] || (bool) node[DeviceUpdateFailed_RO] || isDeviceNode (node)) && ! busy && e.mods.isRightButtonDown())
        showContextMenu();
}

void DeviceView::Item::showContextMenu()
{
    const auto selection = getSelectedItems();

    bool sameType = ! selection.isEmpty();

    for (auto* item : selection)
        sameType = sameType && item->node.getType() == selection.getFirst()->node.getType();

    juce::PopupMenu menu;
    const bool online = node[Online_RO];

    if (online && sameType && isDeviceNode (node) && ! node.hasProperty (DeviceUpdateProgress_RO))
    {
        menu.addItem (updateFirmwareItem, "Update Firmware");

        if (node.getType() == Browser)
        {
            menu.addItem (loadConfigurationItem, "Load Configuration");

            if (selection.size() == 1)
                menu.addItem (saveConfigurationItem, "Save Configuration");
        }
    }

    const bool anyFailed = std::any_of (selection.begin(), selection.end(), [] (const Item* item) { return (bool) item->node[DeviceUpdateFailed_RO]; });

    if (anyFailed && isDeviceNode (node))
        menu.addItem (clearUpdateFailedItem, "Clear Update Failed Mark");

    const bool allAway = isDeviceNode (node) && ! (bool) node[Online_RO] && ! selection.isEmpty() && std::all_of (selection.begin(), selection.end(), [] (const Item* item) {
                             return isDeviceNode (item->node) && ! (bool) item->node[Online_RO] && ! item->node.hasProperty (DeviceUpdateProgress_RO);
                         });

    if (allAway)
        menu.addItem (removeFromListItem, "Remove From List");

    if (menu.getNumItems() == 0)
        return;

    // The display tree may be rebuilt while the menu or the box is open, and then neither
    // this item nor the nodes it showed belong to the tree any more: the answer finds the
    // chosen devices again by their MAC texts in whatever tree the editor shows by then.
    juce::StringArray chosen;
    juce::Array<juce::ValueTree> chosenNodes;

    for (auto* item : selection)
    {
        if (isDeviceNode (item->node))
        {
            chosen.add (item->node[MacAddress].toString());
            chosenNodes.add (item->node);
        }
    }

    const auto clicked = node[MacAddress].toString();
    juce::Component::SafePointer<Editor> editor (&owner);

    // A W9's question says that it leaves the air at once, and which ones do.
    const auto updateQuestion = FirmwareUpdateQuestion::text (chosenNodes);

    auto askThenRequest = [editor, chosen, updateQuestion] (MenuItems choice) {
        if (editor == nullptr)
            return;

        const auto question = choice == updateFirmwareItem ? updateQuestion : juce::String ("Are you sure ?");

        editor->getDialogs().askTwoButtons ("ZVK Remote", question, "OK", "Cancel",
                                            [editor, chosen, choice] (bool confirmed) {
                                                if (confirmed && editor != nullptr)
                                                    requestOnDevices (editor->getRoot(), chosen, choice);
                                            });
    };

    owner.getMenus().showMenu (menu, 130, [askThenRequest, editor, clicked, chosen] (int choice) {
        switch (choice)
        {
            case updateFirmwareItem: askThenRequest (updateFirmwareItem); break;
            case loadConfigurationItem: askThenRequest (loadConfigurationItem); break;

            case saveConfigurationItem:
                if (editor != nullptr)
                    requestOnDevices (editor->getRoot(), juce::StringArray (clicked), saveConfigurationItem);
                break;

            case clearUpdateFailedItem:
                if (editor != nullptr)
                    requestOnDevices (editor->getRoot(), chosen, clearUpdateFailedItem);
                break;

            case removeFromListItem:
                if (editor != nullptr)
                    askToRemove (*editor, chosen);
                break;

            default: break;
        }
    });
}

void DeviceView::Item::askToRemove (Editor& editor, const juce::StringArray& macs)
{
    juce::StringArray names;

    for (const auto& mac : macs)
        if (auto n = findDeviceNode (editor.getRoot(), mac); n.isValid())
            names.add (n[DeviceName].toString().isNotEmpty() ? n[DeviceName].toString() : n[IPAddress].toString());

    const auto what = names.size() == 1 ? names[0] : juce::String (names.size()) + " devices (" + names.joinIntoString (", ") + ")";
    juce::Component::SafePointer<Editor> safe (&editor);

    // "Keep" is the answer Return and Escape give.
    editor.getDialogs().askTwoButtons ("ZVK Remote",
                                       "Remove " + what + " from the list? A device that answers later is found again.",
                                       "Remove", "Keep", [safe, macs] (bool remove) {
                                           if (remove && safe != nullptr && safe->onRemoveFromList != nullptr)
                                               safe->onRemoveFromList (macs);
                                       });
}

//==============================================================================
DeviceView::Item* DeviceView::Item::getRootItem() const
{
    if (auto* tree = getOwnerView())
        return dynamic_cast<Item*> (tree->getRootItem());

    return nullptr;
}

bool DeviceView::Item::isRootItem() const
{
    return getRootItem() == this;
}

juce::Array<DeviceView::Item*> DeviceView::Item::getSelectedItems() const
{
    juce::Array<Item*> result;

    if (auto* root = getRootItem())
        collectSelected (*root, result);

    return result;
}

void DeviceView::Item::itemSelectionChanged (bool isNowSelected)
{
    node.setProperty (NodeSelected_RO, isNowSelected, nullptr);

    if (auto* root = getRootItem())
        root->setPendingAction (PendingAction::refreshProperties);
}

void DeviceView::Item::setPendingAction (PendingAction action)
{
    pendingAction = action;
    triggerAsyncUpdate();
}

void DeviceView::Item::requestRebuild()
{
    // A display rebuild adds and removes nodes by the thousand: the rows are rebuilt once,
    // after the burst, instead of once per node.
    if (auto* root = getRootItem())
    {
        root->rebuildPending = true;
        root->triggerAsyncUpdate();
    }
}

void DeviceView::Item::handleAsyncUpdate()
{
    if (rebuildPending)
    {
        rebuildPending = false;

        if (isOpen())
            itemOpennessChanged (true);
    }

    const auto action = pendingAction;
    pendingAction = PendingAction::none;

    switch (action)
    {
        case PendingAction::restoreSelection: restoreSelection(); break;
        case PendingAction::refreshProperties: refreshProperties(); break;
        case PendingAction::requestFirmwareUpdate: requestFirmwareUpdate(); break;
        case PendingAction::requestConfigurationLoad: requestConfigurationLoad(); break;
        case PendingAction::none: break;
    }
}

void DeviceView::Item::restoreSelection()
{
    if (! (bool) node[NodeSelected_RO] || isSelected())
        return;

    setSelected (true, false, juce::dontSendNotification);

    if (auto* tree = getOwnerView())
        tree->repaint();

    itemSelectionChanged (true);
}

void DeviceView::Item::requestFirmwareUpdate()
{
    for (auto* item : getSelectedItems())
        item->node.setProperty (DeviceWantsUpdate_RO, true, nullptr);
}

void DeviceView::Item::requestConfigurationLoad()
{
    for (auto* item : getSelectedItems())
        if (item->node.getType() == Browser)
            item->node.setProperty (DeviceWantsLoadConfig_RO, true, nullptr);

    node.setProperty (DeviceLoadConfigs_RO, true, nullptr);
}

//==============================================================================
void DeviceView::Item::refreshProperties()
{
    const auto selection = getSelectedItems();

    if (selection.size() == 1)
    {
        propertyEditor->showProperties (selection.getFirst()->node);
        return;
    }

    mergedTree = propertyEditor->getMergedTree();
    auto& merged = mergedTree;

    merged.removeListener (this);
    listeningToMergedTree = false;
    propertyEditor->clear();
    merged.removeAllProperties (nullptr);

    bool sameType = ! selection.isEmpty();

    for (auto* item : selection)
        sameType = sameType && item->node.getType() == selection.getFirst()->node.getType();

    if (sameType)
    {
        const auto first = selection.getFirst()->node;
        const auto& editable = DeviceTree::editableProperties();

        for (int i = 0; i < first.getNumProperties(); ++i)
        {
            const auto name = first.getPropertyName (i);

            if (! editable.contains (name))
                continue;

            merged.setProperty (name, first[name], nullptr);

            for (auto* item : selection)
            {
                if (item->node[name] != merged[name])
                {
                    merged.setProperty (name, mergedValueText, nullptr);
                    break;
                }
            }
        }

        int offline = 0;

        for (auto* item : selection)
            if (PropertyEditor::whyReadOnly (item->node).isNotEmpty())
                ++offline;

        // One value goes to every selected device: while one of them cannot take it, none does.
        const auto reason = offline == 0 ? juce::String()
                                         : juce::String (offline) + " of the selected devices cannot be changed now (offline or updating)";
        propertyEditor->showProperties (merged, reason);
    }

    merged.addListener (this);
    listeningToMergedTree = true;
}

void DeviceView::Item::spreadMergedEdit()
{
    const auto selection = getSelectedItems();

    for (int i = 0; i < mergedTree.getNumProperties(); ++i)
    {
        const auto name = mergedTree.getPropertyName (i);
        const auto value = mergedTree[name];

        if (value.toString() == mergedValueText)
            continue;

        for (auto* item : selection)
            item->node.setProperty (name, value, nullptr);
    }
}

//==============================================================================
void DeviceView::Item::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    busy = isBusy (node);

    // A selected device that goes offline or starts an update turns its rows read-only at once.
    if (tree == node && isSelected() && (property == Online_RO || property == DeviceUpdateProgress_RO))
        if (auto* root = getRootItem())
            root->setPendingAction (PendingAction::refreshProperties);

    if (tree == node)
        repaintItem();
    else if (listeningToMergedTree && tree == mergedTree)
        spreadMergedEdit();
    else if (property == Online_RO || property == DeviceAlarms_RO)
        repaintItem();   // a device below this group: its counts may have changed
}

void DeviceView::Item::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    requestRebuild();
}

void DeviceView::Item::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    requestRebuild();
}

void DeviceView::Item::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    // Rows bound to removed nodes would edit nodes nobody shows any more.
    propertyEditor->clear();
    requestRebuild();
}

void DeviceView::Item::valueTreeParentChanged (juce::ValueTree&)
{
    treeHasChanged();
}

void DeviceView::Item::valueTreeRedirected (juce::ValueTree&)
{
    treeHasChanged();
}

//==============================================================================
DeviceView::Item::MouseTrap::MouseTrap (juce::MouseListener& itemListener)
    : listener (itemListener)
{
    addMouseListener (&listener, false);
}

DeviceView::Item::MouseTrap::~MouseTrap()
{
    removeMouseListener (&listener);
}

bool DeviceView::Item::MouseTrap::hitTest (int x, int)
{
    return x < getHeight();
}
