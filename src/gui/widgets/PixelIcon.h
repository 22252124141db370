#pragma once

#include <QIcon>

class QPixmap;

namespace vqm::gui {

// An icon of a small raster picture (a 12 x 12 glyph file) that stays sharp at every
// device pixel ratio: each screen pixel takes the colour of the nearest picture pixel, so
// at scale factor 2 a picture pixel becomes a crisp 2 x 2 block instead of a blur.
QIcon PixelIcon(const QPixmap& picture);

}  // namespace vqm::gui
