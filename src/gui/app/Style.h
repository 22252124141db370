#pragma once

class QApplication;

// The dark-blue look of the whole program.
void ApplyStyle(QApplication& app);
