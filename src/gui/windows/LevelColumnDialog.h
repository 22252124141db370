#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "coeff/Measurement.h"

class QWidget;

namespace vqm::gui {

class IDialogs;

// Which level column of a measurement file to read: a small modal window listing the
// file's columns. False when cancelled; else chosenNumber is the column's number.
bool ChooseLevelColumn(IDialogs& dialogs, QWidget* parent, const QString& fileName,
                       const std::vector<vqm::MeasurementColumn>& columns, int& chosenNumber);

// Reads a measurement's text with the level column `column` names ("" leaves it to the
// file). When the file holds several level columns and none is named, `choose` is asked
// (it is given the columns and sets the chosen number; false when none was chosen) and
// `column` becomes the chosen column's name. False only when none was chosen; `read` then
// holds the file's refusal and its columns. Else `read` is the reading, good or not.
using LevelColumnChooser =
    std::function<bool(const std::vector<vqm::MeasurementColumn>& columns, int& chosenNumber)>;
bool ReadMeasurementWithColumn(const std::string& text, QString& column,
                               vqm::MeasurementRead& read, const LevelColumnChooser& choose);

}  // namespace vqm::gui
