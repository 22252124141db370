// mkpdf: turns one of our Markdown documents into an A4 PDF at build time, so that the
// guides live in the repository as text and reach the user as the PDF the program opens.
//
//   mkpdf input.md output.pdf [--title TEXT] [--resource-dir DIR]...
//
// Images named in the Markdown (![caption](BlockDiagram.svg)) are looked up in the
// resource directories, then beside the input file; SVG drawings are rendered at print
// resolution. A missing image fails the build rather than shipping a guide with a hole.
// Needs a Qt platform plugin; the build runs it with QT_QPA_PLATFORM=offscreen.

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLength>
#include <QTextTable>
#include <QTextTableCell>
#include <QUrl>
#include <QVector>
#include <algorithm>
#include <cstdio>

namespace {

// Look of every document we print. Lengths in millimetres are page geometry; lengths in
// pixels are document units of 1/96 inch, which the text layout scales to the printer.
namespace look {
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kText(0x1a, 0x1a, 0x1a);
const QColor kMuted(0x5a, 0x60, 0x78);
const QColor kRule(0x9a, 0xa6, 0xcc);
const QColor kCodeBackground(0xee, 0xf1, 0xfa);
const QColor kCodeText(0x00, 0x00, 0x5a);
const QColor kTableHeader(0x00, 0x00, 0x80);
const QColor kTableStripe(0xf3, 0xf5, 0xfc);
const QColor kLink(0x00, 0x33, 0xaa);

const char* const kHeaderText = "VQM7740";
const char* const kFooterText = "Corvanta Inc.";

const char* const kBodyFamily = "DejaVu Sans";
const char* const kCodeFamily = "DejaVu Sans Mono";
constexpr qreal kBodyPoints = 10.0;
constexpr qreal kCodePoints = 8.5;
constexpr qreal kTablePoints = 9.0;
constexpr qreal kHeadingPoints[] = {20.0, 15.0, 12.0, 10.5, 10.0, 10.0};
constexpr qreal kHeadingTopPx[] = {0.0, 20.0, 14.0, 10.0, 8.0, 8.0};
constexpr int kLineHeightPercent = 118;

constexpr qreal kMarginLeftMm = 20.0;
constexpr qreal kMarginRightMm = 20.0;
constexpr qreal kMarginTopMm = 24.0;
constexpr qreal kMarginBottomMm = 22.0;
constexpr qreal kHeaderBaselineMm = 14.0;  // from the top edge
constexpr qreal kFooterBaselineMm = 12.0;  // from the bottom edge

constexpr int kPrinterDpi = 600;
constexpr qreal kDocumentDpi = 96.0;
constexpr qreal kImageDpi = 300.0;  // SVG drawings are rasterised for this print density
}  // namespace look

constexpr qreal kMmPerInch = 25.4;

qreal MmToDocumentPx(qreal mm) { return mm / kMmPerInch * look::kDocumentDpi; }
qreal MmToDevice(qreal mm, int dpi) { return mm / kMmPerInch * dpi; }

QtMessageHandler g_defaultMessageHandler = nullptr;

// Builds often run without a login session, and Qt then warns that the runtime
// directory is missing; a converter has no use for it, so that one warning is dropped.
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    if (g_defaultMessageHandler) g_defaultMessageHandler(type, context, message);
}

void Fail(const QString& message) { std::fprintf(stderr, "mkpdf: %s\n", qPrintable(message)); }

// The default style sheet applies to HTML that a document embeds; the Markdown importer
// builds its formats directly, so ApplyLook below gives those the same look.
QString StyleSheet() {
    const QString navy = look::kNavy.name();
    return QStringLiteral(
               "body { font-family: '%1'; color: %3; }"
               "h1, h2, h3, h4 { color: %2; font-weight: bold; }"
               "code, pre { font-family: '%4'; background-color: %5; color: %6; }"
               "a { color: %7; }"
               "th { background-color: %2; color: white; }")
        .arg(look::kBodyFamily, navy, look::kText.name(), look::kCodeFamily,
             look::kCodeBackground.name(), look::kCodeText.name(), look::kLink.name());
}

// Images ----------------------------------------------------------------------------------

struct LoadedImage {
    QImage image;
    QSizeF naturalPx;  // size in document pixels before fitting to the page
};

// The targets of all ![alt](target) references, in order of appearance.
QStringList ImageReferences(const QString& markdown) {
    static const QRegularExpression kImage(QStringLiteral(R"(!\[[^\]]*\]\(\s*<?([^)\s>]+)>?)"));
    QStringList names;
    for (auto it = kImage.globalMatch(markdown); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name)) names.append(name);
    }
    return names;
}

QString FindImageFile(const QString& name, const QStringList& directories) {
    if (QFileInfo(name).isAbsolute()) return QFileInfo::exists(name) ? name : QString();
    for (const QString& directory : directories) {
        const QString path = QDir(directory).filePath(name);
        if (QFileInfo::exists(path)) return path;
    }
    return QString();
}

bool LoadImage(const QString& path, LoadedImage& loaded) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg") || suffix == QLatin1String("svgz")) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid() || renderer.defaultSize().isEmpty()) return false;
        loaded.naturalPx = renderer.defaultSize();
        const qreal scale = look::kImageDpi / look::kDocumentDpi;
        loaded.image =
            QImage((loaded.naturalPx * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        loaded.image.fill(Qt::transparent);
        QPainter painter(&loaded.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
        return true;
    }
    if (!loaded.image.load(path)) return false;
    // A raster picture keeps its pixel size as its natural size, as a browser would.
    loaded.naturalPx = loaded.image.size();
    return true;
}

// Document styling ------------------------------------------------------------------------

QFont BodyFont(qreal points) {
    QFont font(QString::fromLatin1(look::kBodyFamily));
    font.setPointSizeF(points);
    return font;
}

bool IsCodeBlock(const QTextBlockFormat& format) {
    return format.hasProperty(QTextFormat::BlockCodeFence) || format.nonBreakableLines();
}

bool IsCodeFragment(const QTextCharFormat& format) {
    if (format.fontFixedPitch()) return true;
    const QStringList families = format.fontFamilies().toStringList();
    return families.contains(QStringLiteral("monospace")) ||
           families.contains(QString::fromLatin1(look::kCodeFamily));
}

void StyleCharacters(const QTextBlock& block, const QTextCharFormat& base, bool codeBlock) {
    // Collect first: changing formats while iterating would split the fragments under us.
    QVector<QPair<int, int>> ranges;
    QVector<QTextCharFormat> formats;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid()) continue;
        const QTextCharFormat current = fragment.charFormat();
        if (current.isImageFormat()) continue;
        QTextCharFormat format = base;
        format.setFontWeight(current.fontWeight() > QFont::Normal ? current.fontWeight()
                                                                  : base.fontWeight());
        format.setFontItalic(current.fontItalic());
        format.setFontStrikeOut(current.fontStrikeOut());
        if (codeBlock || IsCodeFragment(current)) {
            format.setFontFamilies(QStringList{QString::fromLatin1(look::kCodeFamily)});
            format.setFontFixedPitch(true);
            format.setFontPointSize(codeBlock ? look::kCodePoints : base.fontPointSize() * 0.92);
            // On a dark table header the code keeps the header's colours.
            const bool onDark = base.foreground().color().lightness() > 200;
            if (!onDark) {
                format.setForeground(look::kCodeText);
                if (!codeBlock) format.setBackground(look::kCodeBackground);
            }
        }
        if (current.isAnchor()) {
            format.setAnchor(true);
            format.setAnchorHref(current.anchorHref());
            format.setForeground(look::kLink);
            format.setFontUnderline(true);
        }
        ranges.append({fragment.position(), fragment.length()});
        formats.append(format);
    }
    QTextCursor cursor(block);
    for (int i = 0; i < ranges.size(); ++i) {
        cursor.setPosition(ranges[i].first);
        cursor.setPosition(ranges[i].first + ranges[i].second, QTextCursor::KeepAnchor);
        cursor.setCharFormat(formats[i]);
    }
}

QTextCharFormat BaseCharFormat(qreal points, const QColor& colour, int weight) {
    QTextCharFormat format;
    format.setFont(BodyFont(points), QTextCharFormat::FontPropertiesAll);
    format.setFontWeight(weight);
    format.setForeground(colour);
    return format;
}

void StyleTable(QTextTable* table) {
    QTextTableFormat format = table->format();
    format.setBorder(0);
    format.setBorderCollapse(true);  // lets each cell draw its own rule below it
    format.setCellSpacing(0);
    format.setCellPadding(4);
    format.setHeaderRowCount(1);  // repeated at the top of every page the table runs onto
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setTopMargin(4);
    format.setBottomMargin(8);
    table->setFormat(format);

    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(row, column);
            QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            if (row == 0) {
                cellFormat.setBackground(look::kTableHeader);
            } else if (row % 2 == 0) {
                cellFormat.setBackground(look::kTableStripe);
            }
            cellFormat.setBottomBorder(0.75);
            cellFormat.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            cellFormat.setBottomBorderBrush(row == 0 ? look::kTableHeader : look::kRule);
            cell.setFormat(cellFormat);
            const QTextCharFormat base =
                row == 0 ? BaseCharFormat(look::kTablePoints, Qt::white, QFont::Bold)
                         : BaseCharFormat(look::kTablePoints, look::kText, QFont::Normal);
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                if (!block.isValid()) continue;
                QTextCursor cursor(block);
                QTextBlockFormat blockFormat = block.blockFormat();
                blockFormat.setTopMargin(0);
                blockFormat.setBottomMargin(0);
                cursor.setBlockFormat(blockFormat);
                StyleCharacters(block, base, false);
            }
        }
    }
}

void CollectTables(QTextFrame* frame, QVector<QTextTable*>& tables) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) tables.append(table);
        CollectTables(child, tables);
    }
}

bool InTable(const QTextBlock& block) {
    return qobject_cast<QTextTable*>(QTextCursor(block).currentFrame()) != nullptr;
}

// Frame property that marks the boxes FrameCodeBlocks makes.
constexpr int kCodeFrameProperty = QTextFormat::UserProperty + 1;

bool IsCodeFrame(const QTextFrame* frame) {
    return frame && frame->frameFormat().boolProperty(kCodeFrameProperty);
}

// A paragraph that keeps no height: the document needs a block on each side of a
// frame, but the frame's own margins already give the space wanted there.
void Collapse(const QTextBlock& block) {
    QTextBlockFormat format;
    format.setTopMargin(0);
    format.setBottomMargin(0);
    format.setLineHeight(0, QTextBlockFormat::FixedHeight);
    QTextCharFormat tiny;
    tiny.setFontPointSize(1);
    QTextCursor cursor(block);
    cursor.setBlockFormat(format);
    cursor.setBlockCharFormat(tiny);
}

// A fenced block arrives as one Qt block per line; each run of them goes into a frame
// that gives the whole listing one shaded box with some padding.
void FrameCodeBlocks(QTextDocument& document) {
    QVector<QPair<int, int>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (InTable(block) || !IsCodeBlock(block.blockFormat())) continue;
        const int start = block.position();
        while (block.next().isValid() && IsCodeBlock(block.next().blockFormat()))
            block = block.next();
        runs.append({start, block.position() + block.length() - 1});
    }
    QTextFrameFormat box;
    box.setProperty(kCodeFrameProperty, true);
    box.setBackground(look::kCodeBackground);
    box.setBorder(0.75);
    box.setBorderBrush(look::kRule);
    box.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    box.setPadding(5);
    box.setTopMargin(4);
    box.setBottomMargin(8);
    // Back to front, so that the positions of the runs still to do stay valid.
    QTextCursor cursor(&document);
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        cursor.setPosition(it->first);
        cursor.setPosition(it->second, QTextCursor::KeepAnchor);
        QTextFrame* frame = cursor.insertFrame(box);
        // Moving the lines into the frame drops the first line's paragraph format.
        QTextBlockFormat line;
        line.setNonBreakableLines(true);
        line.setTopMargin(0);
        line.setBottomMargin(0);
        QTextCursor inside = frame->firstCursorPosition();
        inside.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
        inside.setBlockFormat(line);
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty() || IsCodeFrame(QTextCursor(block).currentFrame())) continue;
        const bool besideBox =
            (block.next().isValid() && IsCodeFrame(QTextCursor(block.next()).currentFrame())) ||
            (block.previous().isValid() &&
             IsCodeFrame(QTextCursor(block.previous()).currentFrame()));
        if (besideBox) Collapse(block);
    }
}

void ApplyLook(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (InTable(block)) continue;
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        if (level > 0) {
            const int index = qMin(level, 6) - 1;
            format.setTopMargin(look::kHeadingTopPx[index]);
            format.setBottomMargin(level == 1 ? 10 : 5);
            format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
            cursor.setBlockFormat(format);
            StyleCharacters(block,
                            BaseCharFormat(look::kHeadingPoints[index], look::kNavy, QFont::Bold),
                            false);
        } else if (IsCodeBlock(format)) {
            format.setTopMargin(0);
            format.setBottomMargin(0);
            cursor.setBlockFormat(format);
            StyleCharacters(
                block, BaseCharFormat(look::kCodePoints, look::kCodeText, QFont::Normal), true);
        } else {
            format.setLineHeight(look::kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
            if (format.topMargin() < 4) format.setTopMargin(format.topMargin() + 2);
            cursor.setBlockFormat(format);
            StyleCharacters(block, BaseCharFormat(look::kBodyPoints, look::kText, QFont::Normal),
                            false);
        }
    }
    FrameCodeBlocks(document);
    QVector<QTextTable*> tables;
    CollectTables(document.rootFrame(), tables);
    for (QTextTable* table : tables) StyleTable(table);
}

// Fits every image to the text column and centres paragraphs that hold only an image.
// Returns false when an image has no resource (a reference the loader did not see) or a
// referenced image did not make it into the document.
bool PlaceImages(QTextDocument& document, const QHash<QString, LoadedImage>& images,
                 const QSizeF& columnPx) {
    bool ok = true;
    QSet<QString> placed;
    QVector<QPair<int, QTextImageFormat>> sized;
    QVector<QTextBlock> imageParagraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        bool onlyImages = true;
        bool hasImage = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat()) {
                if (!fragment.text().trimmed().isEmpty()) onlyImages = false;
                continue;
            }
            hasImage = true;
            QTextImageFormat imageFormat = format.toImageFormat();
            placed.insert(imageFormat.name());
            const auto found = images.constFind(imageFormat.name());
            if (found == images.constEnd()) {
                Fail(QStringLiteral("no image for '%1'").arg(imageFormat.name()));
                ok = false;
                continue;
            }
            QSizeF size = found->naturalPx;
            const qreal scale =
                qMin(1.0, qMin(columnPx.width() / size.width(), columnPx.height() / size.height()));
            size *= scale;
            imageFormat.setWidth(size.width());
            imageFormat.setHeight(size.height());
            // An image is one character of the text; each fragment here holds one.
            for (int i = 0; i < fragment.length(); ++i)
                sized.append({fragment.position() + i, imageFormat});
        }
        if (hasImage && onlyImages) imageParagraphs.append(block);
    }
    for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
        if (placed.contains(it.key())) continue;
        // Qt's Markdown reader drops an image whose caption is empty: ![](file).
        Fail(QStringLiteral("image '%1' is missing from the document; give it a caption: "
                            "![caption](%1)")
                 .arg(it.key()));
        ok = false;
    }
    QTextCursor cursor(&document);
    for (const auto& [position, format] : sized) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    for (const QTextBlock& block : imageParagraphs) {
        QTextBlockFormat format = block.blockFormat();
        format.setAlignment(Qt::AlignHCenter);
        format.setTopMargin(8);
        format.setBottomMargin(4);
        format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
        QTextCursor(block).setBlockFormat(format);
    }
    return ok;
}

QString FirstHeading(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 1) return block.text().trimmed();
    }
    return QString();
}

// Printing --------------------------------------------------------------------------------

void DrawPageFrame(QPainter& painter, const QSizeF& page, int dpi, const QString& title,
                   int pageNumber, int pageCount) {
    const qreal left = MmToDevice(look::kMarginLeftMm, dpi);
    const qreal right = page.width() - MmToDevice(look::kMarginRightMm, dpi);
    const qreal hairline = dpi / 144.0;  // half a point

    painter.save();
    QFont font = BodyFont(8.0);
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());

    const qreal headerBase = MmToDevice(look::kHeaderBaselineMm, dpi);
    painter.setPen(look::kNavy);
    painter.drawText(QPointF(left, headerBase), QString::fromLatin1(look::kHeaderText));
    painter.setPen(look::kMuted);
    painter.drawText(QPointF(right - metrics.horizontalAdvance(title), headerBase), title);
    painter.fillRect(
        QRectF(left, headerBase + metrics.descent() + hairline * 2, right - left, hairline * 2),
        look::kNavy);

    const qreal footerBase = page.height() - MmToDevice(look::kFooterBaselineMm, dpi);
    painter.fillRect(
        QRectF(left, footerBase - metrics.ascent() - hairline * 4, right - left, hairline),
        look::kRule);
    const QString number = QStringLiteral("Page %1 of %2").arg(pageNumber).arg(pageCount);
    painter.drawText(QPointF(right - metrics.horizontalAdvance(number), footerBase), number);
    painter.drawText(QPointF(left, footerBase), QString::fromLatin1(look::kFooterText));
    painter.restore();
}

// The layout knows no "keep with next": a heading that would stand at the foot of a
// page with less than minimumBelow of room under it starts the next page instead.
// Headings are taken in order, as each break moves everything after it.
void KeepHeadingsWithText(QTextDocument& document, qreal pageHeight, qreal bottomMargin,
                          qreal minimumBelow) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.headingLevel() == 0) continue;
        const QRectF box = layout->blockBoundingRect(block);
        const int pageIndex = static_cast<int>(box.top() / pageHeight);
        const qreal textBottom = (pageIndex + 1) * pageHeight - bottomMargin;
        // A picture right under the heading goes with it, unless it is so tall that
        // moving would leave most of a page empty.
        qreal needed = minimumBelow;
        const QTextBlock next = block.next();
        if (next.isValid() && next.text().trimmed() == QString(QChar::ObjectReplacementCharacter))
            needed = std::max(needed, std::min(layout->blockBoundingRect(next).height(),
                                               0.6 * pageHeight));
        if (textBottom - box.bottom() >= needed) continue;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(block).setBlockFormat(format);
        // The layout redoes only the changed paragraph's surroundings and leaves frames
        // further down (tables, listings) where they were; lay out everything again.
        document.markContentsDirty(0, document.characterCount());
    }
}

bool Print(QTextDocument& document, const QString& outputPath, const QString& title) {
    QPdfWriter writer(outputPath);
    writer.setResolution(look::kPrinterDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("mkpdf"));

    // Lay out for the printer, as QTextDocument::print does: fonts are measured at the
    // printer's resolution and document pixels are scaled to it. The root frame's
    // margins are the page margins, which the layout keeps free on every page.
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    layout->setPaintDevice(&writer);
    QTextFrameFormat rootFormat = document.rootFrame()->frameFormat();
    rootFormat.setLeftMargin(MmToDocumentPx(look::kMarginLeftMm));
    rootFormat.setRightMargin(MmToDocumentPx(look::kMarginRightMm));
    rootFormat.setTopMargin(MmToDocumentPx(look::kMarginTopMm));
    rootFormat.setBottomMargin(MmToDocumentPx(look::kMarginBottomMm));
    document.rootFrame()->setFrameFormat(rootFormat);

    const QSizeF page(writer.width(), writer.height());
    document.setPageSize(page);
    KeepHeadingsWithText(document, page.height(),
                         MmToDevice(look::kMarginBottomMm, writer.resolution()),
                         3 * QFontMetricsF(BodyFont(look::kBodyPoints), &writer).lineSpacing());
    const int pageCount = document.pageCount();

    QPainter painter;
    if (!painter.begin(&writer)) {
        Fail(QStringLiteral("cannot write '%1'").arg(outputPath));
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int index = 0; index < pageCount; ++index) {
        if (index > 0) writer.newPage();
        painter.save();
        const QRectF view(0, index * page.height(), page.width(), page.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, look::kText);
        layout->draw(&painter, context);
        painter.restore();
        DrawPageFrame(painter, page, writer.resolution(), title, index + 1, pageCount);
    }
    return painter.end();
}

}  // namespace

int main(int argc, char* argv[]) {
    g_defaultMessageHandler = qInstallMessageHandler(FilterMessages);
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("mkpdf"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts a Markdown document into an A4 PDF."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("input"), QStringLiteral("Markdown file"));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("PDF file to write"));
    const QCommandLineOption titleOption(QStringLiteral("title"),
                                         QStringLiteral("Document title (default: first heading)."),
                                         QStringLiteral("text"));
    const QCommandLineOption resourceOption(
        QStringLiteral("resource-dir"),
        QStringLiteral("Directory searched for images (may be given more than once)."),
        QStringLiteral("dir"));
    parser.addOption(titleOption);
    parser.addOption(resourceOption);
    parser.process(application);

    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2) {
        Fail(
            QStringLiteral("usage: mkpdf input.md output.pdf [--title TEXT] [--resource-dir DIR]"));
        return 2;
    }
    const QString inputPath = arguments.at(0);
    const QString outputPath = arguments.at(1);

    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("cannot read '%1'").arg(inputPath));
        return 1;
    }
    const QString markdown = QString::fromUtf8(input.readAll());

    QStringList searchPath = parser.values(resourceOption);
    searchPath.append(QFileInfo(inputPath).absolutePath());

    QTextDocument document;
    document.setDefaultFont(BodyFont(look::kBodyPoints));
    document.setDefaultStyleSheet(StyleSheet());
    document.setDocumentMargin(0);

    QHash<QString, LoadedImage> images;
    bool imagesOk = true;
    for (const QString& name : ImageReferences(markdown)) {
        const QString path = FindImageFile(name, searchPath);
        LoadedImage loaded;
        if (path.isEmpty() || !LoadImage(path, loaded)) {
            Fail(QStringLiteral("image '%1' not found or unreadable (searched %2)")
                     .arg(name, searchPath.join(QStringLiteral(", "))));
            imagesOk = false;
            continue;
        }
        images.insert(name, loaded);
    }
    if (!imagesOk) return 1;

    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // Setting the text clears the document's resources, so the images go in after it
    // (and before the first layout, which is when they are looked up).
    for (auto it = images.constBegin(); it != images.constEnd(); ++it)
        document.addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value().image);
    ApplyLook(document);

    const QSizeF columnPx(
        MmToDocumentPx(QPageSize(QPageSize::A4).size(QPageSize::Millimeter).width() -
                       look::kMarginLeftMm - look::kMarginRightMm),
        MmToDocumentPx(QPageSize(QPageSize::A4).size(QPageSize::Millimeter).height() -
                       look::kMarginTopMm - look::kMarginBottomMm) *
            0.9);
    if (!PlaceImages(document, images, columnPx)) return 1;

    QString title = parser.value(titleOption);
    if (title.isEmpty()) title = FirstHeading(document);
    if (title.isEmpty()) title = QFileInfo(inputPath).completeBaseName();

    return Print(document, outputPath, title) ? 0 : 1;
}
