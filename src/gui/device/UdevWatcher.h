#pragma once

#include "app/Seams.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace vqm::gui {

// Plug and unplug notifications from udev for i2c-dev and USB devices. Where udev is not
// available (a container, a build machine) it stays silent and says so.
class UdevWatcher : public DeviceChangeSource {
    Q_OBJECT
public:
    explicit UdevWatcher(QObject* parent = nullptr);
    ~UdevWatcher() override;
    QString Availability() const override { return availability_; }

private:
    void OnReadable();

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    QString availability_;
};

}  // namespace vqm::gui
