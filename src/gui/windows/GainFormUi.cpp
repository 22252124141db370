#include "windows/GainFormUi.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

namespace vqm::gui {

namespace {

// One word group: the byte boxes with their bit labels on top, then the decimal, the
// decibel and the description rows. Groups sit side by side, rows of four.
constexpr int kHeaderWidth = 40;
constexpr int kGroupWidth = 164;
constexpr int kGroupHeight = 134;
constexpr int kGroupPitchX = kGroupWidth + 4;
constexpr int kGroupPitchY = kGroupHeight + 2;
constexpr int kRowTop = 4;
constexpr int kByteBoxWidth = 28;
constexpr int kByteBoxPitch = 30;
constexpr int kBoxHeight = 22;
constexpr int kEnterWidth = 26;
constexpr int kHexRowY = 32;
constexpr int kFloatRowY = 58;
constexpr int kDecibelRowY = 84;
constexpr int kDescriptionRowY = 108;
constexpr int kWideBoxWidth = kByteBoxPitch * 4 - 2;
constexpr int kWordsPerRow = 4;

QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& text, int x, int y,
                    int w) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, w, kBoxHeight);
    return edit;
}

QPushButton* MakeEnter(QWidget* parent, const QString& name, int x, int y) {
    auto* button = new QPushButton(QStringLiteral("<-"), parent);
    button->setObjectName(name);
    button->setGeometry(x, y, kEnterWidth, kBoxHeight);
    // With the focus on it, Enter converts (the focused button takes Enter); with the
    // focus in a box, Enter goes to Apply, the window's default button.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

void GainFormUi::setupUi(QDialog* window) {
    window->setObjectName("GainForm");
    window->setWindowTitle(vqm::kGainWindowTitle);

    for (int row = 0; row < 2; ++row) {
        auto* header = new QLabel(QStringLiteral("\n\nHex\n\nFloat\n\ndB"), window);
        header->setObjectName(QStringLiteral("GainHeaderLabel%1").arg(row + 1));
        header->setGeometry(2, kRowTop + row * kGroupPitchY, kHeaderWidth, kDecibelRowY + 24);
        header->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        headerColumns[static_cast<std::size_t>(row)] = header;
    }

    for (int k = 1; k <= vqm::kGainWordCount; ++k) {
        WordGroup& g = Word(k);
        const QString n = QString::number(k);
        const int col = (k - 1) % kWordsPerRow;
        const int row = (k - 1) / kWordsPerRow;
        g.box = new QGroupBox(vqm::kGainWordCaptions[static_cast<std::size_t>(k - 1)], window);
        g.box->setObjectName("GainValueGroupBox" + n);
        g.box->setGeometry(kHeaderWidth + col * kGroupPitchX, kRowTop + row * kGroupPitchY,
                           kGroupWidth, kGroupHeight);
        for (int b = 0; b < vqm::kGainBytesPerWord; ++b) {
            const int x = 6 + b * kByteBoxPitch;
            if (b == 0 || b == vqm::kGainBytesPerWord - 1) {
                auto* bits = new QLabel(vqm::kGainByteLabels[static_cast<std::size_t>(b)], g.box);
                bits->setObjectName(QStringLiteral("ByteLabel%1_%2").arg(b + 1).arg(k));
                // "31:24" is wider than its box: the caption reaches over the gaps.
                bits->setGeometry(x - 5, 16, kByteBoxWidth + 10, 14);
                bits->setAlignment(Qt::AlignCenter);
            }
            g.bytes[static_cast<std::size_t>(b)] =
                MakeEdit(g.box, QStringLiteral("Byte%1Edit%2").arg(b + 1).arg(k),
                         vqm::kInitialGainByteText, x, kHexRowY, kByteBoxWidth);
        }
        const int enterX = 6 + 4 * kByteBoxPitch + 4;
        g.hexEnter = MakeEnter(g.box, "HexEnterBitBtn" + n, enterX, kHexRowY);
        g.floatEdit = MakeEdit(g.box, "FloatEdit" + n, vqm::kInitialGainFloatText, 6, kFloatRowY,
                               kWideBoxWidth);
        g.floatEnter = MakeEnter(g.box, "FloatEnterBitBtn" + n, enterX, kFloatRowY);
        g.dBEdit = MakeEdit(g.box, "dBEdit" + n, vqm::kInitialGainDecibelText, 6, kDecibelRowY,
                            kWideBoxWidth);
        g.dBEnter = MakeEnter(g.box, "DBEnterBitBtn" + n, enterX, kDecibelRowY);
        g.description = MakeEdit(g.box, "Description" + n, vqm::kInitialGainDescription, 6,
                                 kDescriptionRowY, kGroupWidth - 12);
        // Named by the word and the row's heading, as the columns read.
        const QString word = g.box->title() + ", ";
        for (int b = 0; b < vqm::kGainBytesPerWord; ++b)
            g.bytes[static_cast<std::size_t>(b)]->setAccessibleName(word + QStringLiteral("Hex byte %1").arg(b + 1));
        g.hexEnter->setAccessibleName(word + "convert Hex");
        g.floatEdit->setAccessibleName(word + "Float");
        g.floatEnter->setAccessibleName(word + "convert Float");
        g.dBEdit->setAccessibleName(word + "dB");
        g.dBEnter->setAccessibleName(word + "convert dB");
        g.description->setAccessibleName(word + "description");
    }

    // The buttons and the address box stand in a column at the right of the visible
    // groups; SetGainLayout moves them when the width changes.
    AddressLabel = new QLabel(QStringLiteral("Register Address"), window);
    AddressLabel->setObjectName("AddressLabel");
    Address = new QLineEdit(vqm::kInitialGainAddressText, window);
    Address->setObjectName("Address");
    AddressLabel->setBuddy(Address);
    AOKBitBtn = new QPushButton(QStringLiteral("&OK"), window);
    AOKBitBtn->setObjectName("AOKBitBtn");
    AOKBitBtn->setAutoDefault(true);
    ApplyBitBtn = new QPushButton(QStringLiteral("&Apply"), window);
    ApplyBitBtn->setObjectName("ApplyBitBtn");
    ApplyBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("&Cancel"), window);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setAutoDefault(true);
}

}  // namespace vqm::gui
