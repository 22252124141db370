/*
 * Listens to udev through a netlink monitor and emits devicesChanged when a device comes or goes.
 * If setup fails, no notifier is created and availability_ holds the explanation for the user.
 */
#include "device/UdevWatcher.h"

#include <libudev.h>

#include <QSocketNotifier>

namespace vqm::gui {

UdevWatcher::UdevWatcher(QObject* parent) : DeviceChangeSource(parent) {
    udev_ = udev_new();
    if (udev_) monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    // Each step runs only if the ones before it succeeded, so no udev call receives a null
    // monitor.
    bool ok = monitor_ != nullptr;
    ok = ok && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "i2c-dev", nullptr) >= 0;
    ok = ok && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", nullptr) >= 0;
    ok = ok && udev_monitor_enable_receiving(monitor_) >= 0;
    int fd = ok ? udev_monitor_get_fd(monitor_) : -1;
    if (!ok || fd < 0) {
        availability_ = QStringLiteral(
            "Plug notifications are not available on this system; press RESET after "
            "plugging the adapter in.");
        return;
    }
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UdevWatcher::OnReadable);
}

UdevWatcher::~UdevWatcher() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

void UdevWatcher::OnReadable() {
    // Reads until nothing is queued, so a burst of events from one plug gives a single signal.
    // Actions other than "add" and "remove" are read but ignored.
    bool any = false;
    while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(dev);
        if (action && (qstrcmp(action, "add") == 0 || qstrcmp(action, "remove") == 0)) any = true;
        udev_device_unref(dev);
    }
    if (any) emit devicesChanged();
}

}  // namespace vqm::gui
