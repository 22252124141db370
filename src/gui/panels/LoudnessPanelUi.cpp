#include "panels/LoudnessPanelUi.h"
#include "widgets/UiBuilders.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

namespace vqm::gui {

namespace {

// The parameters box fills the top; its rows are name, decimal box with ENTER, the byte
// boxes under their bit columns, and the conversion button. Notes, buttons and the file
// list share the strip below.
constexpr int kPanelWidth = 614;
constexpr int kBoxX = 4;
constexpr int kBoxY = 22;
constexpr int kBoxWidth = kPanelWidth - 2 * kBoxX;
constexpr int kHeaderY = 16;
constexpr int kFirstRowY = 32;
constexpr int kRowHeight = 24;
constexpr int kRowPitch = 26;
constexpr int kParameterGap = 6;
constexpr int kNameX = 8;
constexpr int kNameWidth = 26;
constexpr int kCaptionX = 34;
constexpr int kCaptionWidth = 168;
constexpr int kDecimalX = 204;
constexpr int kDecimalWidth = 84;
constexpr int kEnterX = kDecimalX + kDecimalWidth + 4;
constexpr int kEnterWidth = 46;
constexpr int kBytesX = 342;
constexpr int kByteWidth = 27;
constexpr int kBytePitch = 29;
constexpr int kHexX = kBytesX + 4 * kBytePitch + 4;
constexpr int kHexWidth = kBoxWidth - kHexX - 8;

// The small font throughout: the conversion and send captions would not fit otherwise.
const char* const kPanelStyle = "font-size: 8pt;";
const char* const kTitleStyle = "color: #ffff00; font-size: 11pt; font-weight: bold;";
const char* const kNameStyle = "color: #00ffff; font-size: 10pt; font-weight: bold;";
const char* const kNoteStyle = "color: #ffffff;";
const char* const kWarningStyle = "color: #ffff00; font-weight: bold;";
const char* const kColumnStyle = "color: #c0c0c0; font-size: 7pt;";




// Byte box row numbers of the names (Byte1EditN .. Byte4EditN), per parameter.
struct RowNumbers {
    vqm::LoudnessParameter parameter;
    int firstRow;
    int secondRow;  // 0: a single row
};
constexpr RowNumbers kRowNumbers[] = {
    {vqm::LoudnessParameter::LG, 1, 0},
    {vqm::LoudnessParameter::LO, 3, 4},
    {vqm::LoudnessParameter::G, 2, 0},
    {vqm::LoudnessParameter::O, 5, 6},
};

}  // namespace

void LoudnessPanelUi::setupFrame(QFrame* panel) {
    panel->setStyleSheet(
        QStringLiteral("QFrame#PanelLoudness, QFrame#PanelLoudness * { %1 }").arg(kPanelStyle));
}

void LoudnessPanelUi::setupUi(QFrame* panel) {
    PanelLoudness = panel;
    TitleLabel = MakeLabel(panel, "LoudnessTitleLabel", vqm::kLoudnessPanelTitle,
                           QRect(0, 2, kPanelWidth, 18), Qt::AlignCenter);
    TitleLabel->setStyleSheet(kTitleStyle);

    int y = kFirstRowY;
    for (const RowNumbers& rows : kRowNumbers) {
        const vqm::LoudnessParameterInfo& info = vqm::TLoudness::Info(rows.parameter);
        y += info.byteCount == 8 ? kRowPitch * 2 + kParameterGap : kRowPitch + kParameterGap;
    }
    const int boxHeight = y + 2;
    ParametersGroupBox = new QGroupBox(vqm::kLoudnessParametersCaption, panel);
    ParametersGroupBox->setObjectName("LoudnessParametersGroupBox");
    ParametersGroupBox->setGeometry(kBoxX, kBoxY, kBoxWidth, boxHeight);
    QGroupBox* box = ParametersGroupBox;

    for (int c = 0; c < 4; ++c)
        MakeLabel(box, "LoudnessColumnLabel" + QString::number(c + 1),
                  vqm::kLoudnessByteColumnCaptions[static_cast<std::size_t>(c)],
                  QRect(kBytesX + c * kBytePitch - 2, kHeaderY, kByteWidth + 4, 14),
                  Qt::AlignCenter)
            ->setStyleSheet(kColumnStyle);

    y = kFirstRowY;
    for (const RowNumbers& rows : kRowNumbers) {
        const vqm::LoudnessParameterInfo& info = vqm::TLoudness::Info(rows.parameter);
        const QString n = info.name;
        Parameter& p = Of(rows.parameter);
        p.nameLabel = MakeLabel(box, n + "Label", n, QRect(kNameX, y, kNameWidth, kRowHeight));
        p.nameLabel->setStyleSheet(kNameStyle);
        p.captionLabel = MakeLabel(box, n + "CaptionLabel", info.caption,
                                   QRect(kCaptionX, y, kCaptionWidth, kRowHeight));
        p.decimal = MakeEdit(box, n + "Edit", vqm::kLoudnessDecimalStartText,
                             QRect(kDecimalX, y, kDecimalWidth, kRowHeight));
        p.enter = MakeButton(box, n + "FloatsuiButton", vqm::kLoudnessEnterText,
                             QRect(kEnterX, y, kEnterWidth, kRowHeight));
        p.hexToFloat = MakeButton(box, n + "HEXsuiButton", vqm::kLoudnessHexToFloatText,
                                  QRect(kHexX, y, kHexWidth, kRowHeight));
        p.hexToFloat->setStyleSheet("padding: 0px;");
        // A reader hears the parameter's name with each of its controls.
        p.nameLabel->setBuddy(p.decimal);
        p.enter->setAccessibleName(n + ", " + p.enter->text());
        p.hexToFloat->setAccessibleName(n + ", " + p.hexToFloat->text());
        for (int row : {rows.firstRow, rows.secondRow}) {
            if (row == 0) continue;
            const QString word = row == rows.secondRow ? QStringLiteral(", second word") : QString();
            for (int b = 1; b <= 4; ++b) {
                p.bytes.push_back(MakeEdit(
                    box, QString("Byte%1Edit%2").arg(b).arg(row), vqm::kLoudnessByteStartText,
                    QRect(kBytesX + (b - 1) * kBytePitch, y, kByteWidth, kRowHeight)));
                p.bytes.back()->setAccessibleName(
                    n + word + ", bits " + vqm::kLoudnessByteColumnCaptions[static_cast<std::size_t>(b - 1)]);
            }
            y += kRowPitch;
        }
        y += kParameterGap;
    }

    // Below the box: the notes on the left, the buttons on the right, the file list last.
    const int stripY = kBoxY + boxHeight + 4;
    LoudnessWarningLabel = MakeLabel(panel, "LoudnessWarningLabel", vqm::kLoudnessWarningText,
                                     QRect(10, stripY, 300, 16));
    LoudnessWarningLabel->setStyleSheet(kWarningStyle);
    LoudnessOnLabel = MakeLabel(panel, "LoudnessOnLabel", vqm::kLoudnessOnText,
                                QRect(10, stripY + 17, 300, 16));
    LoudnessOnLabel->setStyleSheet(kNoteStyle);
    LoudnessOffLabel = MakeLabel(panel, "LoudnessOffLabel", vqm::kLoudnessOffText,
                                 QRect(10, stripY + 34, 300, 16));
    LoudnessOffLabel->setStyleSheet(kNoteStyle);

    LoudnessApplysuiButton = MakeButton(panel, "LoudnessApplysuiButton", vqm::kLoudnessSendText,
                                        QRect(312, stripY, 210, 24));
    LoudnessCancelsuiButton = MakeButton(panel, "LoudnessCancelsuiButton",
                                         vqm::kLoudnessCancelText, QRect(526, stripY, 80, 24));
    LoudnessExamplesuiButton = MakeButton(panel, "LoudnessExamplesuiButton",
                                          vqm::kLoudnessExamplesText,
                                          QRect(312, stripY + 28, 294, 22));

    const int filesY = stripY + 54;
    LoudnessFilesGroupBox = new QGroupBox(vqm::kLoudnessFilesCaption, panel);
    LoudnessFilesGroupBox->setObjectName("LoudnessFilesGroupBox");
    LoudnessFilesGroupBox->setGeometry(kBoxX, filesY, kBoxWidth, 347 - filesY - 2);
    LoudnessFileLoadComboBox = new QComboBox(LoudnessFilesGroupBox);
    LoudnessFileLoadComboBox->setObjectName("LoudnessFileLoadComboBox");
    LoudnessFileLoadComboBox->setGeometry(8, 18, 300, 24);
    LoudnessFileLoadComboBox->setMaxVisibleItems(16);
    LoudnessFileLoadsuiButton =
        MakeButton(LoudnessFilesGroupBox, "LoudnessFileLoadsuiButton", vqm::kLoudnessLoadText,
                   QRect(316, 18, 210, 24), vqm::kLoudnessLoadHint);
}

}  // namespace vqm::gui
