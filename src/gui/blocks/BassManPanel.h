#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

#include "blocks/Bassmanunit.h"

class GainGlyphs;
class QFrame;
class QToolButton;
class IPanelHost;
struct BassManPanelUi;

// The bass-management panel: the routing gains as glyph buttons on the block diagram that
// open the gain window on their register, the jumps into the EQ and mixer panels, and the
// list of preset configurations.
class BassManPanel : public QObject {
    Q_OBJECT
public:
    BassManPanel(IPanelHost& main, QFrame* panel);
    ~BassManPanel() override;

    QFrame* Panel() const;
    const BassManPanelUi& Ui() const { return *ui_; }
    // The routing buttons by name, for the mixer buttons' refresh.
    QHash<QString, QToolButton*> GlyphButtons() const;
    // Shows the legend's glyphs (read by the mixer buttons' refresh).
    void ShowLegend(const GainGlyphs& glyphs);
    // The channel-mode step: above 96 kHz only channels 1, 2 and 8 remain; the three-channel
    // picture has no routing gains, and channel 7's EQ buttons go with its row.
    void SetChannelMode(bool highRate);

    // --- handlers
    void RouteButtonClick(const vqm::BassManRoute& route);
    void EqButtonClick(const vqm::BassManEqJump& jump);
    void InputMixerBitBtnClick();
    void OutputMixerBitBtnClick();
    void BassMansuiComboBoxChange();

signals:
    // An EQ button asks the EQ panel for this "EQ" item, then this "DAP" item, and the
    // graph of the biquad then in its boxes; the EQ panel is shown right after.
    void eqJumpRequested(int channelIndex, int biquadIndex);
    // The mixer buttons ask the mixer panel for one of its two views before it is shown.
    void mixerViewRequested(bool outputView);

private:
    void Connect();

    IPanelHost& main_;
    vqm::TBassMan bassMan_;
    std::unique_ptr<BassManPanelUi> ui_;
    bool highRate_ = false;
};
