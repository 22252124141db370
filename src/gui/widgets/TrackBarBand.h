#pragma once

#include <QColor>
#include <QObject>

class QEvent;
class QSlider;

namespace vqm::gui {

// Marks a band of positions on a track bar (the 0 dB region of the level controls), which
// QSlider has no notion of. It lives as a child of its track bar and paints over it after
// the track bar has painted itself: across the whole width, beside and under the groove,
// never over the handle. A band too narrow to see is widened to a few pixels.
class TrackBarBand : public QObject {
    Q_OBJECT
public:
    TrackBarBand(QSlider* trackBar, int first, int last, const QColor& colour);

    int first() const { return first_; }
    int last() const { return last_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint(QSlider& trackBar) const;

    int first_;
    int last_;
    QColor colour_;
};

}  // namespace vqm::gui
