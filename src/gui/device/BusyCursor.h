#pragma once

#include <QElapsedTimer>
#include <QObject>

namespace vqm::gui {

// Shows the wait cursor while a blocking sequence of transfers runs on: a RESET reads
// 255 registers and a load sends ~170, half a second on a real adapter, during which the
// interface cannot answer. A sequence is every transfer until the event loop runs again;
// the cursor comes up once the sequence has run for the threshold, so single writes of
// a moving control never flicker it.
class BusyCursor : public QObject {
public:
    explicit BusyCursor(int thresholdMs, QObject* parent = nullptr);
    ~BusyCursor() override;

    // Called before each transfer.
    void TransferStarting();
    bool Shown() const { return shown_; }

private:
    void End();

    const int thresholdMs_;
    QElapsedTimer clock_;
    bool inSequence_ = false;
    bool shown_ = false;
};

}  // namespace vqm::gui
