#pragma once

#include <QWidget>

class QToolButton;

namespace vqm::gui {

// Two arrow buttons with a position between Min and Max and no text of its own. The
// up arrow adds Increment to the position (so a negative increment makes "up" lower
// it), clamped to the range without wrapping. clicked is emitted on user clicks only;
// setPosition from the program emits nothing. With the focus, the arrow keys act as
// clicks on the arrows that point their way.
class UpDown : public QWidget {
    Q_OBJECT
public:
    enum class Button { Up, Down };

    explicit UpDown(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Vertical);

    void setRange(int min, int max);
    int min() const { return min_; }
    int max() const { return max_; }
    void setIncrement(int increment) { increment_ = increment; }
    int increment() const { return increment_; }
    int position() const { return position_; }
    void setPosition(int position);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }
    // Acts as a user click on one arrow.
    void click(Button button);

signals:
    void clicked(UpDown::Button button);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int min_ = 0;
    int max_ = 100;
    int increment_ = 1;
    int position_ = 0;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace vqm::gui
