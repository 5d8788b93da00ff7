#!/usr/bin/env python3
"""Reads ZVK Remote's known-device file and event logs and checks them against what the
end-to-end test expects. Prints what it found; exit status 0 when the check holds.

Usage:
  check_files.py FOLDER online  MAC[=TYPE[=IP[=NAME]]]...   every device stored online, each
                                                            with a "Came online" log entry
  check_files.py FOLDER offline MAC...                      these devices stored offline
  check_files.py FOLDER stopped MAC...                      exactly these devices stored, all offline
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def read_xml(path):
    try:
        return ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        return e


def known_devices(folder):
    root = read_xml(os.path.join(folder, "ZVKRemote.xml"))
    if not isinstance(root, ET.Element):
        raise ValueError("known-device file unreadable: %s" % root)
    if root.tag != "Devices":
        raise ValueError("known-device file root is %s" % root.tag)
    return {node.get("MacAddress"): node for node in root}


def log_entries(folder):
    """(tag, mac, attributes) of every Log entry in every day's log."""
    entries = []
    for path in sorted(glob.glob(os.path.join(folder, "RemoteLog_*.xml"))):
        if os.path.getsize(path) == 0:
            continue
        root = read_xml(path)
        if not isinstance(root, ET.Element):
            raise ValueError("%s unreadable: %s" % (path, root))
        if root.tag != "W9Log":
            raise ValueError("%s has root %s" % (path, root.tag))
        for device in root:
            if list(device.attrib) != ["MacAddress"]:
                raise ValueError("device element attributes %s" % list(device.attrib))
            for log in device:
                if log.tag != "Log" or list(log.attrib) != ["Level", "IP", "Name", "Msg", "Time"]:
                    raise ValueError("bad log entry %s %s" % (log.tag, list(log.attrib)))
                entries.append((device.tag, device.get("MacAddress"), dict(log.attrib)))
    return entries


def check_online(folder, specs):
    devices = known_devices(folder)
    entries = log_entries(folder)
    ok = True
    for spec in specs:
        mac, typ, ip, name = (spec.split("=") + [None] * 4)[:4]
        node = devices.get(mac)
        if node is None:
            print("  %s: no node yet" % mac)
            ok = False
            continue
        if node.get("Online_RO") != "1":
            print("  %s: stored with Online_RO=%s" % (mac, node.get("Online_RO")))
            ok = False
        if typ and node.tag != typ:
            print("  %s: node type %s, expected %s" % (mac, node.tag, typ))
            ok = False
        if ip and node.get("IPAddress") != ip:
            print("  %s: IPAddress %s, expected %s" % (mac, node.get("IPAddress"), ip))
            ok = False
        came = [a for (tag, m, a) in entries if m == mac and a["Msg"] == "Came online"]
        if not came:
            print("  %s: no \"Came online\" entry yet" % mac)
            ok = False
            continue
        entry = came[0]
        if entry["Level"] != "1" or (ip and entry["IP"] != ip) or (name and entry["Name"] != name):
            print("  %s: unexpected entry %s" % (mac, entry))
            ok = False
    return ok


def check_offline(folder, macs, exactly):
    devices = known_devices(folder)
    ok = True
    if exactly and set(devices) != set(macs):
        print("  stored devices %s, expected %s" % (sorted(devices), sorted(macs)))
        ok = False
    for mac in macs:
        node = devices.get(mac)
        if node is None:
            print("  %s: no node" % mac)
            ok = False
        elif node.get("Online_RO") != "0":
            print("  %s: stored with Online_RO=%s" % (mac, node.get("Online_RO")))
            ok = False
    return ok


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    folder, mode, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    try:
        if mode == "online":
            ok = check_online(folder, args)
        elif mode == "offline":
            ok = check_offline(folder, args, exactly=False)
        elif mode == "stopped":
            ok = check_offline(folder, args, exactly=True)
        else:
            print(__doc__)
            return 2
    except (OSError, ValueError) as e:
        print("  %s" % e)
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
