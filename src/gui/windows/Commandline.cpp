#include "windows/Commandline.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

#include "app/PollSuspension.h"
#include "app/Reporting.h"
#include "app/ToolHost.h"
#include "coeff/Conversions.h"
#include "dialogs/Fileexistsunit.h"
#include "link/I2cLink.h"
#include "ops/DeviceOperations.h"
#include "regimage/Configdataunit.h"
#include "windows/CommandLineFormUi.h"

namespace vqm::gui {

namespace {

constexpr int kFieldCount = CommandLineFormUi::kFieldCount;
static_assert(kFieldCount <= static_cast<int>(vqm::kMaxRegisterBytes),
              "the window's fields must fit in a register slot");

const char* const kZeroByte = "00";
// In the read fields when the chip did not answer: "00" would claim a value.
const char* const kUnreadByte = "--";
const char* const kConfigExt = "CFG";
const char* const kConfigPattern = "*.cfg";
const char* const kSendTitle = "Choose Configuration Data to Send";
const char* const kDumpTitle = "Pick A File Name to Save Read Data";
// What the message line names when a block transfer's file fails.
const char* const kSendWhat = "Sending the block file";
const char* const kDumpWhat = "Saving the block dump";
const char* const kShadedProperty = "shaded";

// Subaddresses and bytes: first character the high digit, second the low one, anything
// else 0. One character per QChar, so a stray non-ASCII character cannot shift a digit.
uint8_t HexField(const QLineEdit* edit) {
    return vqm::HexPairToByte(edit->text().toLatin1().toStdString());
}

QString HexText(uint8_t byte) { return QString::fromStdString(vqm::ByteToHexPair(byte)); }

using Fields = std::array<QLineEdit*, kFieldCount>;

void SetAll(const Fields& fields, const QString& text) {
    for (QLineEdit* f : fields) f->setText(text);
}

// The register's bytes keep the background; the fields beyond its size turn grey.
void Shade(const Fields& fields, uint32_t size) {
    for (int k = 0; k < kFieldCount; ++k) {
        QLineEdit* f = fields[static_cast<size_t>(k)];
        const bool shaded = static_cast<uint32_t>(k) >= size;
        if (f->property(kShadedProperty).toBool() == shaded) continue;
        f->setProperty(kShadedProperty, shaded);
        // A box not polished yet reads the property when it first is (at start all of
        // them); polishing it here would only do that work twice.
        if (!f->testAttribute(Qt::WA_WState_Polished)) continue;
        f->style()->unpolish(f);
        f->style()->polish(f);
    }
}

// The size of a range as the block read walks it: the first subaddress always, then
// upward while at most stop and below 0xFF; 0xFF wraps round to 0x00.
uint32_t RangeByteCount(const vqm::TConfigDataUnit& image, uint8_t start, uint8_t stop) {
    if (stop < start) stop = start;
    uint32_t sum = image.GetRegisterSize(start);
    for (int sub = (start + 1) & 0xFF; sub <= stop && sub < 0xFF; ++sub)
        sum += image.GetRegisterSize(sub);
    return sum;
}

void RememberFolderOnFirstUse(FileDialogState& dialog) {
    if (dialog.initialDir.isEmpty()) dialog.initialDir = QDir::currentPath();
}

void PrepareConfigDialog(FileDialogState& dialog, const char* title) {
    dialog.defaultExt = kConfigExt;
    dialog.fileName = kConfigPattern;
    dialog.title = title;
}

}  // namespace

TCommandLineForm::TCommandLineForm(IToolHost& main) : QDialog(&main.HostWindow()), main_(main) {
    setObjectName("CommandLineForm");
    setModal(false);
    // From here on every transfer of the program goes to the address this window shows.
    main_.Image().SetDeviceAddressSource([this] { return GetDeviceAddress(); });
    observerId_ = main_.Image().AddChangeObserver([this](const vqm::RegisterChange& change) {
        if (change.subaddress != shownRead_ || followScheduled_) return;
        followScheduled_ = true;
        QTimer::singleShot(0, this, [this] { FollowImage(); });
    });
}

void TCommandLineForm::FollowImage() {
    followScheduled_ = false;
    if (!ui_ || shownRead_ < 0) return;
    const vqm::TConfigDataUnit& image = main_.Image();
    const vqm::RegisterBytes bytes = image.GetRegister(shownRead_);
    ShowReadBytes(bytes.data(), image.GetRegisterSize(shownRead_));
}

void TCommandLineForm::ShowReadBytes(const uint8_t* bytes, uint32_t size) {
    const int shown = std::min(static_cast<int>(size), kFieldCount);
    for (int k = 0; k < shown; ++k)
        ui_->ReadData[static_cast<size_t>(k)]->setText(HexText(bytes[k]));
}

void TCommandLineForm::EnsureBuilt() {
    if (ui_) return;
    ui_ = std::make_unique<CommandLineFormUi>();
    ui_->setupUi(this);
    CommandLineFormUi& ui = *ui_;

    connect(ui.GOBitBtn, &QPushButton::clicked, this, &TCommandLineForm::suitempGOBitBtnClick);
    connect(ui.RegAddrEdit, &QLineEdit::textChanged, this,
            &TCommandLineForm::suitempRegAddrEditChange);
    connect(ui.ZeroWriteDataBitBtn, &QPushButton::clicked, this,
            &TCommandLineForm::suitempZeroWriteDataBitBtnClick);
    connect(ui.ZeroReadDataBitBtn, &QPushButton::clicked, this,
            &TCommandLineForm::suitempZeroReadDataBitBtnClick);
    connect(ui.BlockStartAddrEdit, &QLineEdit::textChanged, this,
            &TCommandLineForm::suitempBlockStartAddrEditChange);
    connect(ui.BlockStopAddrEdit, &QLineEdit::textChanged, this,
            &TCommandLineForm::suitempBlockStopAddrEditChange);
    connect(ui.BlockWriteBitBtn, &QPushButton::clicked, this,
            &TCommandLineForm::suitempBlockWriteBitBtnClick);
    connect(ui.BlockReadBitBtn, &QPushButton::clicked, this,
            &TCommandLineForm::suitempBlockReadBitBtnClick);
    connect(ui.CloseButton, &QPushButton::clicked, this,
            &TCommandLineForm::suitempCloseButtonClick);

    // A chip strapped to another address: the field starts with that one (8-bit form, as
    // the field always shows it), so the window still shows where every transfer goes.
    ui.IICAddrEdit->setText(InitialAddressText());
    suitempRegAddrEditChange();
}

const CommandLineFormUi& TCommandLineForm::Ui() const {
    const_cast<TCommandLineForm*>(this)->EnsureBuilt();
    return *ui_;
}

void TCommandLineForm::setVisible(bool visible) {
    if (visible) EnsureBuilt();
    QDialog::setVisible(visible);
}

TCommandLineForm::~TCommandLineForm() {
    main_.Image().RemoveChangeObserver(observerId_);
    main_.Image().SetDeviceAddressSource(nullptr);
}

QString TCommandLineForm::InitialAddressText() const {
    const uint8_t address8 = static_cast<uint8_t>(main_.DeviceAddress7() << 1);
    // The chip's own address, as the field shows it at design time ("0x36").
    if (address8 == vqm::kDefaultDeviceAddress)
        return QString::fromLatin1(CommandLineFormUi::kInitialDeviceAddress);
    return QStringLiteral("0x%1").arg(address8, 2, 16, QLatin1Char('0'));
}

uint8_t TCommandLineForm::GetDeviceAddress() const {
    // Before the window is first built its field would show the starting address.
    const QString text = ui_ ? ui_->IICAddrEdit->text() : InitialAddressText();
    auto digit = [&text](int i) {
        return i < text.size() ? vqm::HexDigitValue(text[i].toLatin1()) : 0;
    };
    return static_cast<uint8_t>(16 * digit(2) + digit(3));
}

// --- one register -------------------------------------------------------------------

void TCommandLineForm::suitempGOBitBtnClick() {
    EnsureBuilt();
    PollSuspension pause(main_);
    const uint8_t subaddress = HexField(ui_->RegAddrEdit);
    const uint8_t address = GetDeviceAddress();
    const uint32_t size = main_.Image().GetRegisterSize(subaddress);
    const bool reading = ui_->ReadRadioButton->isChecked();
    if (reading)
        ReadOneRegister(subaddress, address, size);
    else
        WriteOneRegister(subaddress, address, size);
    // The panels show the register's new value; after a read they only show it.
    std::optional<vqm::TConfigDataUnit::ReadOnlyScope> showOnly;
    if (reading) showOnly.emplace(main_.Image());
    main_.RefreshControlsFromImage();
}

void TCommandLineForm::ReadOneRegister(uint8_t subaddress, uint8_t address, uint32_t size) {
    SetAll(ui_->ReadData, kZeroByte);
    Shade(ui_->ReadData, size);
    vqm::TConfigDataUnit& image = main_.Image();
    const vqm::RegisterBytes current = image.GetRegister(subaddress);
    std::vector<uint8_t> buffer(current.begin(), current.begin() + size);
    vqm::I2cLink* link = main_.Link();
    if (link) link->I2CRead(address, subaddress, static_cast<int>(size), buffer.data());
    const bool answered = link && link->I2cOk();
    if (answered) {
        ShowReadBytes(buffer.data(), size);
    } else {
        const int shown = std::min(static_cast<int>(size), kFieldCount);
        for (int k = 0; k < shown; ++k) ui_->ReadData[static_cast<size_t>(k)]->setText(kUnreadByte);
    }
    shownRead_ = answered && address == image.DeviceAddress() && image.FindSlot(subaddress) >= 0
                     ? subaddress
                     : -1;
    // A failed read brought nothing trustworthy: the image keeps the register's last value.
    if (answered && address == image.DeviceAddress())
        image.StoreDeviceRead(subaddress, buffer);
    else if (answered)
        image.SetRegister(subaddress, buffer);
}

void TCommandLineForm::WriteOneRegister(uint8_t subaddress, uint8_t address, uint32_t size) {
    Shade(ui_->WriteData, size);
    vqm::TConfigDataUnit& image = main_.Image();
    // A register longer than the window's 40 fields keeps its further bytes as the image
    // holds them, so a hand write changes only what the engineer can see.
    vqm::RegisterBytes bytes = image.GetRegister(subaddress);
    for (int k = 0; k < kFieldCount; ++k)
        bytes[static_cast<size_t>(k)] = HexField(ui_->WriteData[static_cast<size_t>(k)]);
    vqm::I2cLink* link = main_.Link();
    if (link != nullptr && link == image.Link() && address == image.DeviceAddress() &&
        image.FindSlot(subaddress) >= 0 && size == image.GetRegisterSize(subaddress)) {
        // A register of the map goes through the image's send path, where undo sees it.
        vqm::TConfigDataUnit::CauseScope scope(
            image, {vqm::ChangeKind::RegisterWindow,
                    "register write 0x" + HexText(subaddress).toStdString()});
        image.SetRegister(subaddress, bytes.data());
        image.SendRegister(subaddress);
        return;
    }
    if (link) link->I2CWrite(address, subaddress, static_cast<int>(size), bytes.data());
    image.SetRegister(subaddress, bytes.data());
}

void TCommandLineForm::suitempRegAddrEditChange() {
    EnsureBuilt();
    const uint8_t subaddress = HexField(ui_->RegAddrEdit);
    const uint32_t size = main_.Image().GetRegisterSize(subaddress);
    Shade(ui_->WriteData, size);
    Shade(ui_->ReadData, size);
    ShowRegisterInfo(subaddress);
}

void TCommandLineForm::ShowRegisterInfo(uint8_t subaddress) {
    const vqm::TConfigDataUnit& image = main_.Image();
    const uint32_t size = image.GetRegisterSize(subaddress);
    QString text = QStringLiteral("0x%1  ").arg(HexText(subaddress));
    if (image.FindSlot(subaddress) < 0) {
        text += QStringLiteral("not in the address map");
    } else {
        QString name = QString::fromStdString(image.GetRegisterName(subaddress));
        while (name.startsWith('!') || name.startsWith(' ')) name.remove(0, 1);
        text += QStringLiteral("%1 byte%2").arg(size).arg(size == 1 ? "" : "s");
        if (!name.isEmpty()) text += QStringLiteral("  \u2014  ") + name;
        if (size > static_cast<uint32_t>(kFieldCount))
            text += QStringLiteral("  (bytes %1-%2 not shown; a write keeps them)")
                        .arg(kFieldCount)
                        .arg(size - 1);
    }
    ui_->RegInfoLabel->setText(text);
}

void TCommandLineForm::suitempZeroWriteDataBitBtnClick() {
    EnsureBuilt();
    SetAll(ui_->WriteData, kZeroByte);
}

void TCommandLineForm::suitempZeroReadDataBitBtnClick() {
    EnsureBuilt();
    shownRead_ = -1;
    SetAll(ui_->ReadData, kZeroByte);
}

// --- blocks ---------------------------------------------------------------------------

void TCommandLineForm::suitempBlockStartAddrEditChange() {
    EnsureBuilt();
    ShowBlockBytes();
}

void TCommandLineForm::suitempBlockStopAddrEditChange() {
    EnsureBuilt();
    ShowBlockBytes();
}

void TCommandLineForm::ShowBlockBytes() {
    const uint32_t count = RangeByteCount(main_.Image(), HexField(ui_->BlockStartAddrEdit),
                                          HexField(ui_->BlockStopAddrEdit));
    ui_->BlockBytesEdit->setText(QString::number(count));
}

void TCommandLineForm::suitempBlockWriteBitBtnClick() {
    EnsureBuilt();
    RememberFolderOnFirstUse(blockWriteDialog_);
    PollSuspension pause(main_);
    PrepareConfigDialog(blockWriteDialog_, kSendTitle);
    const QString name = main_.Dialogs().ExecuteOpen(this, blockWriteDialog_)
                             ? blockWriteDialog_.fileName
                             : QString();
    // No name (cancelled) opens nothing, sends nothing and says nothing. The register
    // window sends a file as it stands, its mutes in their place.
    if (!name.isEmpty()) {
        Guarded(MessageLineOf(main_), kSendWhat, [&] {
            vqm::LoadRules asWritten;
            asWritten.muted = false;
            ReportFailure(MessageLineOf(main_), kSendWhat,
                          vqm::LoadConfigurationFile(main_.Image(), name.toStdString(),
                                                     vqm::LoadPlacement{}, asWritten)
                              .status());
        });
    }
    if (!name.isEmpty()) blockWriteDialog_.initialDir = QFileInfo(name).absolutePath();
    // What was sent is in the image now; the panels should not go on showing the old.
    main_.RefreshMixerButtons();
    main_.RefreshControlsFromImage();
}

void TCommandLineForm::suitempBlockReadBitBtnClick() {
    EnsureBuilt();
    RememberFolderOnFirstUse(blockReadDialog_);
    PollSuspension pause(main_);
    const uint8_t start = HexField(ui_->BlockStartAddrEdit);
    uint8_t stop = HexField(ui_->BlockStopAddrEdit);
    // A stop below the start reads the start register alone; the dump holds that same
    // register, not another one the chip was never asked for.
    if (stop < start) stop = start;
    vqm::TConfigDataUnit& image = main_.Image();
    // The dump holds exactly the registers this read fetched: the range walk never
    // reaches 0xFF from below, and a failure ends it.
    std::vector<int> read = vqm::TConfigDataUnit::RangeWalk(start, stop);
    read.resize(image.ReadRegisterList(read));

    PrepareConfigDialog(blockReadDialog_, kDumpTitle);
    if (main_.Dialogs().ExecuteSave(this, blockReadDialog_)) {
        const QString name = blockReadDialog_.fileName;
        Guarded(MessageLineOf(main_), kDumpWhat, [&] {
            const vqm::Status saved =
                image.SaveRegisterList(name.toStdString(), read, [this](const std::string& file) {
                    TFileExistsForm* question = main_.FileExistsForm();
                    return question && question->ConfirmOverwrite(QString::fromStdString(file));
                });
            // A NO to replacing the file was the user's own answer.
            if (saved.code() != vqm::ErrorCode::Refused)
                ReportFailure(MessageLineOf(main_), kDumpWhat, saved);
        });
        blockReadDialog_.initialDir = QFileInfo(name).absolutePath();
    }
    // The registers were read whether or not a dump was written; the panels show them
    // without writing anything back.
    vqm::TConfigDataUnit::ReadOnlyScope showOnly(image);
    main_.RefreshMixerButtons();
    main_.RefreshControlsFromImage();
}

void TCommandLineForm::suitempCloseButtonClick() { hide(); }

}  // namespace vqm::gui
