#pragma once

#include <QString>
#include <vector>

#include "coeff/Measurement.h"

class QWidget;

namespace vqm::gui {

class IDialogs;

// Which level column of a measurement file to read: a small modal window listing the
// file's columns. False when cancelled; else chosenNumber is the column's number.
bool ChooseLevelColumn(IDialogs& dialogs, QWidget* parent, const QString& fileName,
                       const std::vector<vqm::MeasurementColumn>& columns, int& chosenNumber);

}  // namespace vqm::gui
