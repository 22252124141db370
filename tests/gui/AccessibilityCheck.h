#pragma once

// Reads a window the way a screen reader does: through Qt's accessibility layer, from the
// window's own interface down to every control a user can operate.

#include <QList>
#include <QString>

class QAccessibleInterface;
class QWidget;

struct AccessibilityReport {
    QList<QAccessibleInterface*> controls;      // interactive controls shown
    QList<QAccessibleInterface*> unnamed;       // those without an accessible name
    QList<QAccessibleInterface*> withoutValue;  // sliders, spin boxes and the like without a value
};

// Walks the accessible tree of window (what is shown of it). Qt keeps one interface per
// control, so the same control met in two walks is the same pointer.
AccessibilityReport CheckAccessibility(QWidget* window);

// "QSlider MasterVTrackBar (Slider)": the control and its role, for messages.
QString DescribeAccessible(QAccessibleInterface* iface);
