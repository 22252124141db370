#pragma once

#include <QWidget>
#include <memory>


namespace vqm {
class SimulatedDevice;
}

namespace vqm::gui {

class IToolHost;
struct SimulatedDeviceFormUi;

// A small window for working without hardware: sets the clock the simulated device
// reports, plugs and unplugs it, and makes it stop answering. Offered only while the
// simulated device is the link; it acts on the device the way the world would, and the
// tool notices the way it notices a real chip.
class SimulatedDeviceForm : public QWidget {
    Q_OBJECT
  public:
    SimulatedDeviceForm(IToolHost& main, vqm::SimulatedDevice& device);
    ~SimulatedDeviceForm() override;

    const SimulatedDeviceFormUi& Ui() const { return *ui_; }
    bool PluggedIn() const { return pluggedIn_; }
    bool Answering() const { return answering_; }

    // --- handlers
    void ApplyClockButtonClick();
    void PlugButtonClick();
    void AnswerButtonClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The lists show the codes the device reports now; the buttons offer the change.
    void ShowDeviceState();
    void ShowLinkState();

    IToolHost& main_;
    vqm::SimulatedDevice& device_;
    std::unique_ptr<SimulatedDeviceFormUi> ui_;
    // The device has no way to tell; this window is the only one to change them.
    bool pluggedIn_ = true;
    bool answering_ = true;
};

}  // namespace vqm::gui
