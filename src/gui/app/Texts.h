#pragma once

#include <QString>
#include <QStringList>

namespace vqm::gui {

// Texts the shell of the program shows, in one place.
inline const QString kAppTitle = QStringLiteral("DAP and PWM Configuration Tool");
inline const QString kFrameLeft = QStringLiteral("Corvanta Inc.");
inline const QString kFrameRight = QStringLiteral("VQM7740");
inline const QString kMakerName = QStringLiteral("Corvanta Inc.");
inline const QString kMakerUrl = QStringLiteral("https://www.corvanta.com/");

inline const QString kAddressMapFile = QStringLiteral("VQM7740.addr");
inline const QString kInitFile = QStringLiteral("VQM7740Init.cfg");
inline const QString kTempFile = QStringLiteral("VQM7740TempFile.cfg");
inline const QString kGuideFile = QStringLiteral("VQM7740GUI_OI.PDF");

inline const QString kTextAddressMapError = QStringLiteral("ERROR: Reading File 'VQM7740.addr'");
inline const QString kTextGuideError = QStringLiteral("Error Reading VQM7740GUI_OI.PDF");
inline const QString kTextInitialized = QStringLiteral("Initialized OK");
inline const QString kTextStatusOk = QStringLiteral("OK");
inline const QString kTextStatusUsbError = QStringLiteral("USB Error");
inline const QString kTextStatusI2cError = QStringLiteral("I2C Error");

inline const QString kAboutCaption = QStringLiteral("ABOUT VQM7740 GUI");
inline const QString kAboutText = QStringLiteral("Version 4.0 Date:03/22/2006");

// The channel-assignment rules shown over the block diagram.
inline const QStringList kLogicRules = {
    QStringLiteral(" This is the Logic used by this GUI in determining which DAP channels"),
    QStringLiteral("    are assigned to each control."),
    QStringLiteral("  Double Click this window to Remove it."),
    QStringLiteral("  "),
    QStringLiteral("  DRC1 will control channels 1,2,3,4,5,6 & 7 in eight channel mode or else"),
    QStringLiteral("    DRC1 will control channels 1,2,3,4 & 7 in six channel mode."),
    QStringLiteral("  DRC2 will always control channel 8."),
    QStringLiteral("  Tone1 will normally control channels 1,2 & 7."),
    QStringLiteral("  Tone2 will normally control channels 3 & 4."),
    QStringLiteral("  Tone3 will normally control channels 5 & 6."),
    QStringLiteral("  Tone 4 will always control channel 8."),
    QStringLiteral("  The Biquad will normally control channels 1,2,3,4,5,6,7 & 8."),
    QStringLiteral("  The Volume will normally control channels 1,2,3,4,5,6,7 & 8;"),
    QStringLiteral("  Bass Management will normally control channels 1,2,7 & 8;"),
    QStringLiteral("  if (Fs > 96 kHz)"),
    QStringLiteral("  {"),
    QStringLiteral("    Tone1 will only control channels 1 & 2."),
    QStringLiteral("    Tone2 is disabled in this case."),
    QStringLiteral("    Tone3 is disabled in this case."),
    QStringLiteral("    Tone4 will control channel 8."),
    QStringLiteral("    DRC1 will only control channels 1 & 2."),
    QStringLiteral("    The Biquad will only control channels 1,2 & 8."),
    QStringLiteral("    The Volume will only control channels 1,2 & 8;"),
    QStringLiteral("    Bass Management will only control channels 1,2 & 8;"),
    QStringLiteral("    The 6 or 8 Channel Selection is disabled in this case."),
    QStringLiteral("  }"),
};

}  // namespace vqm::gui
