#include "panels/ChipMark.h"

#include <QStringList>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include "coeff/Conversions.h"
#include "regimage/Configdataunit.h"

namespace vqm::gui {

namespace {

// The control's own tool tip while the mark's stands in for it.
const char* const kOwnToolTipProperty = "chipMarkOwnToolTip";

QString RegisterText(const vqm::TConfigDataUnit& image, int subaddress) {
    const vqm::RegisterBytes bytes = image.GetRegister(subaddress);
    QStringList pairs;
    for (uint32_t i = 0; i < image.GetRegisterSize(subaddress); ++i)
        pairs << QString::fromStdString(vqm::ByteToHexPair(bytes[i]));
    const QString sub = QString::number(subaddress, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("0x%1 = %2").arg(sub, pairs.join(' '));
}

void Restyle(QWidget* control) {
    control->style()->unpolish(control);
    control->style()->polish(control);
    control->update();
}

}  // namespace

bool HasChipMark(const QWidget* control) {
    return control && control->property(kChipMarkProperty).toBool();
}

void ShowChipMark(QWidget* control, const vqm::TConfigDataUnit& image,
                  const std::vector<int>& differing) {
    if (!control) return;
    const bool marked = HasChipMark(control);
    if (differing.empty()) {
        if (!marked) return;
        control->setProperty(kChipMarkProperty, false);
        control->setToolTip(control->property(kOwnToolTipProperty).toString());
        Restyle(control);
        return;
    }
    if (!marked) control->setProperty(kOwnToolTipProperty, control->toolTip());
    QStringList values;
    for (int sub : differing) values << RegisterText(image, sub);
    control->setToolTip(
        QStringLiteral("The chip holds %1, which this control has no setting for: it shows "
                       "the nearest one. Nothing has been written; changing the control "
                       "writes its own value.")
            .arg(values.join(QStringLiteral(", "))));
    if (!marked) {
        control->setProperty(kChipMarkProperty, true);
        Restyle(control);
    }
}

}  // namespace vqm::gui
