#pragma once

// Checks a window as a reader sees it: every caption fits its widget and nothing covers
// it, and text stands out from its background on the rendered pixels.

#include <QImage>
#include <QRect>
#include <QStringList>

class QWidget;

// Every visible label, button, group box title and list item of the window whose text does
// not fit its widget, is cut by a parent, or lies under another widget painted above it.
// One line per problem, naming the widgets.
QStringList LayoutProblems(QWidget* window);

// WCAG contrast ratio (1..21) of two colours.
double ContrastRatio(QRgb a, QRgb b);

// The contrast of the text drawn in rect of image: the most frequent colour is taken as the
// background, the pixel furthest from it as the text. 0 when the rect holds one colour only.
double TextContrast(const QImage& image, const QRect& rect);

// Every visible, enabled text of the window (labels, buttons, item views' rows) with a
// contrast below minimum on the window's rendered pixels; one line each.
QStringList ContrastProblems(QWidget* window, double minimum);
