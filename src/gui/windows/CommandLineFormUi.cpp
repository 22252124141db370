/*
 * Builds the register dialog: creates the controls, stores those the program needs in members, and
 * arranges them in a byte group, a block group and a closing row. Controls are made first with
 * their group box or the form as parent, so the dialog owns them, and are then placed by nested
 * layouts. Colours and fonts come from one style sheet that finds its targets by object name or
 * dynamic property. No signals are connected here, and the members are usable only after setupUi
 * has run.
 */
#include "windows/CommandLineFormUi.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vqm::gui {

namespace {

// Index 0 is the most significant byte, so the leftmost field of a word holds bits 31 to 24. The
// same index selects the grid column and the bits in the accessible name.
const char* const kByteTitles[4] = {"(31:24)", "(23:16)", "(15:8)", "(7:0)"};
const char* const kInitialHex = "00";

constexpr int kByteFieldWidth = 46;
constexpr int kAddressFieldWidth = 46;
// Used both as spacing within the rows and as the width of the empty column between write and read
// bytes.
constexpr int kColumnGap = 18;

// Shading and the column titles belong to this window alone. Grey marks the byte
// fields beyond the register's size; they stay editable.
const char* const kFormStyle = R"(
QLineEdit { font-family: "DejaVu Sans Mono"; }
QLineEdit[shaded="true"] { background-color: #808080; color: #000000; }
QLineEdit:disabled { background-color: #c8d0e0; color: #202840; }
QLabel[columnTitle="true"] { color: #00ffff; font-weight: bold; }
QLabel[byteTitle="true"] { color: #c0c0c0; font-size: 8pt; }
QLabel[rowTitle="true"] { color: #c0c0c0; font-family: "DejaVu Sans Mono"; }
QLabel#RegInfoLabel { color: #9fc8ff; }
QPushButton { padding: 3px 10px; }
QPushButton#GOBitBtn { min-width: 60px; }
)";

// Only the length is limited, not the characters, so code that reads the text still has to parse
// it as hexadecimal.
QLineEdit* MakeHexField(QWidget* parent, const QString& name, const QString& text, int width) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    // Two hexadecimal characters are all a subaddress or a byte ever uses.
    edit->setMaxLength(2);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

// The role is the name of a dynamic property that the style sheet selects on: "columnTitle"
// matches QLabel[columnTitle="true"]. A misspelt role raises no error; the label merely misses its
// colours. Setting it before the first show lets the rule apply without polishing the widget
// again.
QLabel* MakeLabel(QWidget* parent, const QString& text, const char* role) {
    auto* label = new QLabel(text, parent);
    label->setProperty(role, true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Push buttons in a QDialog are auto-default from the start, and one with the focus would take
// Enter in place of the default button.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Only GO answers the Enter key.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

void CommandLineFormUi::setupUi(QDialog* form) {
    form->setWindowTitle("Register Read/Write");
    // Set on the dialog, the sheet reaches its child widgets, including those created below.
    form->setStyleSheet(kFormStyle);

    // --- Byte Write/Read ------------------------------------------------------------
    ByteWriteReadGroupBox = new QGroupBox("Byte Write/Read", form);
    ByteWriteReadGroupBox->setObjectName("ByteWriteReadGroupBox");
    QGroupBox* byteBox = ByteWriteReadGroupBox;

    RegAddrEdit = MakeHexField(byteBox, "RegAddrEdit", kInitialHex, kAddressFieldWidth);
    IICAddrEdit = new QLineEdit(kInitialDeviceAddress, byteBox);
    IICAddrEdit->setObjectName("IICAddrEdit");
    IICAddrEdit->setFixedWidth(kAddressFieldWidth + 12);
    IICAddrEdit->setAlignment(Qt::AlignCenter);
    // Disabled fields cannot be edited by the user but can still be filled with setText; the
    // sheet's :disabled rule gives them their own colours.
    IICAddrEdit->setEnabled(false);
    ReadRadioButton = new QRadioButton("READ", byteBox);
    ReadRadioButton->setObjectName("ReadRadioButton");
    // Radio buttons with the same parent exclude each other, so checking WRITE unchecks READ.
    // RANDOM has the other group box as its parent and stays independent of this pair.
    ReadRadioButton->setChecked(true);
    WriteRadioButton = new QRadioButton("WRITE", byteBox);
    WriteRadioButton->setObjectName("WriteRadioButton");
    GOBitBtn = new QPushButton("GO", byteBox);
    GOBitBtn->setObjectName("GOBitBtn");
    GOBitBtn->setDefault(true);

    auto* addressRow = new QHBoxLayout;
    auto* regAddrLabel = new QLabel("REG ADDR", byteBox);
    // The buddy link lets a screen reader announce the label's text as the field's name.
    regAddrLabel->setBuddy(RegAddrEdit);
    addressRow->addWidget(regAddrLabel);
    addressRow->addWidget(RegAddrEdit);
    addressRow->addSpacing(kColumnGap);
    auto* iicAddrLabel = new QLabel("IIC ADDR", byteBox);
    iicAddrLabel->setBuddy(IICAddrEdit);
    addressRow->addWidget(iicAddrLabel);
    addressRow->addWidget(IICAddrEdit);
    addressRow->addSpacing(kColumnGap);
    addressRow->addWidget(ReadRadioButton);
    addressRow->addWidget(WriteRadioButton);
    addressRow->addStretch();
    addressRow->addWidget(GOBitBtn);

    RegInfoLabel = new QLabel(byteBox);
    // The style sheet refers to this name, as it does to GOBitBtn, so renaming either means
    // changing the sheet too. The label starts empty.
    RegInfoLabel->setObjectName("RegInfoLabel");

    // Columns: row title, four write bytes, a gap, four read bytes.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    // This gives column 0 to the row titles, 1 to 4 to the write bytes, 5 to the gap and 6 to 9 to
    // the read bytes.
    constexpr int kWriteColumn = 1;
    constexpr int kGapColumn = kWriteColumn + 4;
    constexpr int kReadColumn = kGapColumn + 1;
    grid->setColumnMinimumWidth(kGapColumn, kColumnGap);
    grid->addWidget(MakeLabel(byteBox, "WRITE DATA", "columnTitle"), 0, kWriteColumn, 1, 4);
    grid->addWidget(MakeLabel(byteBox, "READ DATA", "columnTitle"), 0, kReadColumn, 1, 4);
    for (int b = 0; b < 4; ++b) {
        grid->addWidget(MakeLabel(byteBox, kByteTitles[b], "byteTitle"), 1, kWriteColumn + b);
        grid->addWidget(MakeLabel(byteBox, kByteTitles[b], "byteTitle"), 1, kReadColumn + b);
    }
    for (int word = 0; word < kWordCount; ++word) {
        // Rows 0 and 1 hold the column and byte titles, so word 0 starts in row 2.
        const int row = word + 2;
        grid->addWidget(MakeLabel(byteBox, QStringLiteral(" %1 ").arg(word), "rowTitle"), row, 0);
        for (int b = 0; b < 4; ++b) {
            // Flattens word and byte into one index: word 1 with b = 2 gives 1 * 4 + 2 = 6, the
            // field for bits 15 to 8. Both arrays therefore need kWordCount * 4 entries. Object
            // names count words from 0 but bytes from 1, so this field is WriteDataWord1Byte3.
            const int k = word * 4 + b;
            const QString suffix = QStringLiteral("Word%1Byte%2").arg(word).arg(b + 1);
            // Qt's default Tab order follows creation order, so unless it is set otherwise, each
            // write byte is followed by the read byte of the same position.
            WriteData[static_cast<size_t>(k)] =
                MakeHexField(byteBox, "WriteData" + suffix, kInitialHex, kByteFieldWidth);
            ReadData[static_cast<size_t>(k)] =
                MakeHexField(byteBox, "ReadData" + suffix, kInitialHex, kByteFieldWidth);
            // Named by column title, word and byte, as the grid reads.
            const QString bits = QString::fromLatin1(kByteTitles[b]).remove('(').remove(')');
            // The titles in the grid are not buddies of the fields, so each field carries its full
            // position, such as "WRITE DATA, word 0, bits 31:24".
            const QString cell = QStringLiteral(", word %1, bits %2").arg(word).arg(bits);
            WriteData[static_cast<size_t>(k)]->setAccessibleName("WRITE DATA" + cell);
            ReadData[static_cast<size_t>(k)]->setAccessibleName("READ DATA" + cell);
            grid->addWidget(WriteData[static_cast<size_t>(k)], row, kWriteColumn + b);
            grid->addWidget(ReadData[static_cast<size_t>(k)], row, kReadColumn + b);
        }
    }
    ZeroWriteDataBitBtn = MakeButton(byteBox, "ZeroWriteDataBitBtn", "ZERO");
    ZeroReadDataBitBtn = MakeButton(byteBox, "ZeroReadDataBitBtn", "ZERO");
    // The row just below the last word. Each button spans the middle two of its four byte columns,
    // which centres it under them.
    const int zeroRow = kWordCount + 2;
    grid->addWidget(ZeroWriteDataBitBtn, zeroRow, kWriteColumn + 1, 1, 2);
    grid->addWidget(ZeroReadDataBitBtn, zeroRow, kReadColumn + 1, 1, 2);

    // Constructed with the group box, this becomes its layout; the rows made without a parent are
    // adopted when they are added.
    auto* byteColumn = new QVBoxLayout(byteBox);
    byteColumn->addLayout(addressRow);
    byteColumn->addWidget(RegInfoLabel);
    byteColumn->addLayout(grid);

    // --- Block Write/Read -----------------------------------------------------------
    BlockWriteReadGroupBox = new QGroupBox("Block Write/Read", form);
    BlockWriteReadGroupBox->setObjectName("BlockWriteReadGroupBox");
    QGroupBox* blockBox = BlockWriteReadGroupBox;
    BlockStartAddrEdit =
        MakeHexField(blockBox, "BlockStartAddrEdit", kInitialHex, kAddressFieldWidth);
    BlockStopAddrEdit =
        MakeHexField(blockBox, "BlockStopAddrEdit", kInitialHex, kAddressFieldWidth);
    BlockBytesEdit = new QLineEdit(kInitialHex, blockBox);
    BlockBytesEdit->setObjectName("BlockBytesEdit");
    BlockBytesEdit->setFixedWidth(kAddressFieldWidth + 12);
    BlockBytesEdit->setAlignment(Qt::AlignCenter);
    // The byte count is for display and is not typed by the user.
    BlockBytesEdit->setEnabled(false);
    RandomRadioButton = new QRadioButton("RANDOM", blockBox);
    RandomRadioButton->setObjectName("RandomRadioButton");
    RandomRadioButton->setChecked(true);
    BlockWriteBitBtn = MakeButton(blockBox, "BlockWriteBitBtn", "WRITE DATA TO CHIP");
    BlockReadBitBtn = MakeButton(blockBox, "BlockReadBitBtn", "READ DATA FROM CHIP");

    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel("START", blockBox));
    rangeRow->addWidget(BlockStartAddrEdit);
    rangeRow->addSpacing(kColumnGap);
    rangeRow->addWidget(new QLabel("STOP", blockBox));
    rangeRow->addWidget(BlockStopAddrEdit);
    rangeRow->addSpacing(kColumnGap);
    rangeRow->addWidget(new QLabel("BYTES", blockBox));
    rangeRow->addWidget(BlockBytesEdit);
    rangeRow->addSpacing(kColumnGap);
    rangeRow->addWidget(RandomRadioButton);
    rangeRow->addStretch();
    auto* blockButtons = new QHBoxLayout;
    blockButtons->addWidget(BlockWriteBitBtn);
    blockButtons->addWidget(BlockReadBitBtn);
    blockButtons->addStretch();
    auto* blockColumn = new QVBoxLayout(blockBox);
    blockColumn->addLayout(rangeRow);
    blockColumn->addLayout(blockButtons);

    CloseButton = MakeButton(form, "CloseButton", "CLOSE");
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(CloseButton);

    auto* column = new QVBoxLayout(form);
    column->addWidget(ByteWriteReadGroupBox);
    column->addWidget(BlockWriteReadGroupBox);
    column->addLayout(closeRow);
    // Holds the dialog at the layout's size hint: the user cannot resize it, and it adjusts when
    // the content needs more or less room.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace vqm::gui
