#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vqm::gui {

// Small builders the panel descriptions share: a control with its objectName, geometry
// and text in one call.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& r,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// The same with the geometry as four numbers, as the form descriptions give it.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h, Qt::Alignment align);
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& r, const QString& hint = QString());
QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& text, const QRect& r);

// The items of a radio group or list from a table of the core.
template <std::size_t N>
QStringList ItemTexts(const std::array<const char*, N>& texts) {
    QStringList out;
    for (const char* t : texts) out << QString::fromLatin1(t);
    return out;
}

}  // namespace vqm::gui
