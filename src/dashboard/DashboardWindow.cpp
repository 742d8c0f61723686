/*
 * Builds the dashboard from fixed twip rectangles: a dark green frame holding the school caption,
 * the database size figure, a strip of three drawn pictures, the General panel and the grid of
 * monthly accounts. Every figure label is made through addFigure, which names it and records it in
 * m_figures; showFigures then writes the texts that ComputeFigures returns by those names and
 * skips any name it does not hold. The constructor refreshes once, then a single-shot timer calls
 * tick, which refreshes and only afterwards rearms the timer, so refreshes never overlap or queue
 * up. reloadData and setRefreshEnabled call forget on the cash book memo, so the next reading sums
 * the book again.
 */
#include "dashboard/DashboardWindow.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "dashboard/StripPictures.h"
#include "ui/CenterFrame.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <array>
#include <exception>

namespace qm {

namespace {

// The window's starting size only; the frame keeps kFrameTwips whatever size the window takes, and
// resizeEvent centres it.
constexpr QSize kWindowTwips(13620, 9990);
constexpr QSize kFrameTwips(13335, 9615);

// A panel that draws thin lines and outlined boxes over its background, all in twips.
class LinedPanel : public QWidget {
public:
    // Auto-fill paints the Window colour set below before paintEvent draws on top of it.
    LinedPanel(QWidget* parent, const QColor& background) : QWidget(parent) {
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, background);
        setPalette(colours);
    }
    QList<QRect> boxes;
    QList<QRect> whiteAreas;
    QList<QLine> lines;

protected:
    // Order matters: white areas first, then box outlines, then lines, so the grid's lines show
    // over its white area.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const QRect& area : std::as_const(whiteAreas))
            painter.fillRect(twipRect(area.x(), area.y(), area.width(), area.height()), Qt::white);
        painter.setPen(Qt::black);
        // The one-pixel shrink keeps the outline's right and bottom edges inside the converted
        // rectangle; a one-pixel pen would otherwise draw one pixel beyond it.
        for (const QRect& box : std::as_const(boxes))
            painter.drawRect(
                twipRect(box.x(), box.y(), box.width(), box.height()).adjusted(0, 0, -1, -1));
        for (const QLine& line : std::as_const(lines))
            painter.drawLine(twipsToPixels(line.p1()), twipsToPixels(line.p2()));
    }
};

// AlignVCenter is always added, so callers pass only the horizontal alignment.
QLabel* makeText(QWidget* parent, const QString& text, const QRect& twips, const QFont& font,
                 const QColor& colour, Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setGeometry(twipRect(twips.x(), twips.y(), twips.width(), twips.height()));
    return label;
}

QFont figureFont() {
    return designFont(QStringLiteral("Verdana"), 8.25, true);
}

QFont captionFont() {
    return designFont(QStringLiteral("Arial"), 8.25, true);
}

// A figure wider than its label is drawn in a smaller size, just enough to
// show it whole: a cut figure reads as another number.
void fitFigure(QLabel* label) {
    // Starts from the full figure font each time, not the label's current one, so a figure shrunk
    // for a long text grows back when a shorter text comes.
    QFont font = figureFont();
    const double room = label->contentsRect().width();
    const QString text = label->text();
    double wide = QFontMetricsF(font).horizontalAdvance(text);
    // A room of 0 (a label not laid out yet) leaves the font as it is instead of scaling it to
    // nothing.
    if (wide > room && room > 0) {
        // For example, text 80 pixels wide in 60 pixels of room at 8.25 points gives 8.25 × 60 /
        // 80 = 6.1875 points, then steps of 0.25 follow if that still overflows, stopping at 1
        // point at the least.
        double size = font.pointSizeF() * room / wide;
        font.setPointSizeF(size);
        // Glyphs do not scale exactly with the size: step down until it fits.
        while ((wide = QFontMetricsF(font).horizontalAdvance(text)) > room && size > 1) {
            size -= 0.25;
            font.setPointSizeF(size);
        }
    }
    label->setFont(font);
}

// The caption, if any, is placed in the panel's own twips, 120 from its left edge along its top.
LinedPanel* makePanel(QWidget* parent, const QString& caption, const QRect& twips,
                      const QColor& background) {
    auto* panel = new LinedPanel(parent, background);
    panel->setGeometry(twipRect(twips.x(), twips.y(), twips.width(), twips.height()));
    if (!caption.isEmpty())
        makeText(panel, caption, QRect(120, 0, 3000, 240), captionFont(), QColor(0, 0, 64),
                 Qt::AlignLeft);
    return panel;
}

} // namespace

DashboardWindow::DashboardWindow(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    m_timer->setObjectName(QStringLiteral("Timer1"));
    setWindowTitle(QStringLiteral("info"));
    resize(twipsToPixels(kWindowTwips));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);

    // Read once; every refresh passes this same path to ReadDashboard.
    m_databasePath = ProgramFolder::database();
    auto* frame = makePanel(this, {}, QRect(0, 0, kFrameTwips.width(), kFrameTwips.height()),
                            QColor(0, 64, 0));
    m_frame = frame;
    m_caption = makeText(frame, {}, QRect(120, 0, 9000, 300),
                         designFont(QStringLiteral("Arial"), 9.75, true), QColor(192, 192, 255),
                         Qt::AlignLeft);
    m_caption->setObjectName(QStringLiteral("Frame1"));
    QLabel* size = addFigure(frame, Figure::DatabaseSize, QRect(8005, 120, 5000, 255),
                             QColor(192, 192, 255), Qt::AlignRight);
    // The size figure starts blank, unlike the others, which start at "0".
    size->setText(QString());
    LinedPanel* strip = makePanel(frame, {}, QRect(240, 360, 12855, 2415), Qt::white);
    strip->setObjectName(QStringLiteral("Frame7"));
    buildPictureStrip(strip);
    buildGeneralPanel(frame);
    buildGrid(frame);

    // The first refresh, so the window shows figures, not the initial "0".
    reloadData();
    // Done after the first refresh; the destructor sets it back to nullptr, so it never points at
    // a destroyed window.
    SetDashboard(this);
    // Single-shot: tick starts the timer again itself once a refresh has finished.
    m_timer->setSingleShot(true);
    m_timer->setInterval(kRefreshInterval);
    connect(m_timer, &QTimer::timeout, this, &DashboardWindow::tick);
    m_timer->start(kRefreshInterval);
}

DashboardWindow::~DashboardWindow() {
    SetDashboard(nullptr);
}

// Each picture is drawn at its label's pixel size, so it fills the box without scaling; boxes with
// a negative x or y reach outside the strip and are clipped by it.
void DashboardWindow::buildPictureStrip(QWidget* strip) {
    // Each photograph fills its box; the strip clips what lies outside it.
    struct Picture {
        const char* name;
        QRect twips;
        QImage (*draw)(QSize);
    };
    const Picture pictures[] = {
        {"Image1", QRect(-1800, 0, 8415, 2775), SchoolBuildingPicture},
        {"Image3", QRect(8520, -120, 4815, 2895), LibraryPicture},
        {"Image2", QRect(4320, 0, 4815, 2415), PlayingFieldPicture},
    };
    for (const Picture& picture : pictures) {
        auto* box = new QLabel(strip);
        box->setObjectName(QLatin1String(picture.name));
        box->setGeometry(twipRect(picture.twips.x(), picture.twips.y(), picture.twips.width(),
                                  picture.twips.height()));
        box->setPixmap(QPixmap::fromImage(picture.draw(box->size())));
    }
    // Made last, the middle photograph lies above the other two.
}

// Five outlined boxes, each with three caption and figure rows placed 360 twips apart from 360
// down (360, 720, 1080).
void DashboardWindow::buildGeneralPanel(QWidget* frame) {
    LinedPanel* panel = makePanel(frame, QStringLiteral("General"), QRect(240, 3240, 12855, 1575),
                                  QColor(255, 255, 128));
    panel->setObjectName(QStringLiteral("Frame2"));
    struct Box {
        int left;
        int width;
        int figureLeft;
        std::array<std::pair<QString, const char*>, 3> rows;
    };
    const std::array<Box, 5> boxes{{
        {120,
         3375,
         2400,
         {{{Figure::TodayIncome, "Todays Income:"},
           {Figure::TodayExpenditure, "Todays Expenditure:"},
           {Figure::CashInHand, "Total Cash n Hand:"}}}},
        {3480,
         2655,
         5160,
         {{{Figure::Students, "Total Students:"},
           {Figure::Teachers, "Total Teachers:"},
           {Figure::Staff, "Total Staff:"}}}},
        {6120,
         2295,
         7350,
         {{{Figure::AdmissionTotal, "Admission"},
           {Figure::AdmissionReceived, "Received"},
           {Figure::AdmissionDue, "Due"}}}},
        {8400,
         1935,
         9360,
         {{{Figure::AnnualTotal, "Annual"},
           {Figure::AnnualReceived, "Received"},
           {Figure::AnnualDue, "Due"}}}},
        {10320,
         2175,
         11280,
         {{{Figure::Tuition, "Tuition"},
           {Figure::Transport, "Transport"},
           {Figure::Hostel, "Hostel"}}}},
    }};
    const QColor figureColour(192, 64, 0);
    for (const Box& box : boxes) {
        panel->boxes.append(QRect(box.left, 240, box.width, 1215));
        int top = 360;
        for (const auto& [name, caption] : box.rows) {
            // The caption runs from 60 twips inside the box to 30 twips short of the figure
            // column, right-aligned against it; in the first box that is 180 to 2370, a width of
            // 2190.
            const int captionLeft = box.left + 60;
            makeText(panel, QString::fromUtf8(caption),
                     QRect(captionLeft, top, box.figureLeft - 30 - captionLeft, 255), captionFont(),
                     QColor(128, 128, 255), Qt::AlignRight);
            // The cash in hand alone may be wider than its box's figure column.
            const int width =
                name == Figure::CashInHand ? box.left + box.width - box.figureLeft : 1095;
            // Every figure except the cash in hand gets a fixed 1095 twips.
            addFigure(panel, name, QRect(box.figureLeft, top, width, 255), figureColour);
            top += 360;
        }
    }
}

void DashboardWindow::buildGrid(QWidget* frame) {
    LinedPanel* grid = makePanel(frame, QStringLiteral("Detailed Accounts"),
                                 QRect(240, 5280, 12855, 3855), QColor(255, 255, 192));
    grid->setObjectName(QStringLiteral("Frame3"));
    // The white area covers the cells only, leaving the month captions and the headings on the
    // panel's own colour.
    grid->whiteAreas.append(QRect(1200, 360, 11655, 3375));
    // Thirteen row lines, 600 to 3480 every 240 twips, bounding the twelve month rows and the year
    // row.
    for (int top = 600; top <= 3480; top += 240)
        grid->lines.append(QLine(0, top, 12840, top));
    // Short lines from 360 split the columns inside each group; the longer ones below, from 120,
    // also split the group headings.
    for (int x : {2280, 3240, 5280, 6240, 8160, 9120, 11040, 12000})
        grid->lines.append(QLine(x, 360, x, 3720));
    for (int x : {4200, 7200, 10080})
        grid->lines.append(QLine(x, 120, x, 3720));

    // Left edges of the twelve columns and the right edge of the last.
    const std::array<int, 13> edges{1320, 2280, 3240,  4320,  5280,  6240, 7200,
                                    8160, 9120, 10080, 11040, 12000, 12840};
    // Group g spans groupEdges[g] to groupEdges[g + 1], and its three columns are edges[3g] to
    // edges[3g + 3]: Transport (g 1) takes 4320, 5280 and 6240 to 7200.
    const std::array<int, 5> groupEdges{1200, 4200, 7200, 10080, 12840};
    const QFont font = figureFont();
    const QColor text = palette().color(QPalette::WindowText);
    for (int g = 0; g < 4; ++g) {
        makeText(grid, GridGroups()[g],
                 QRect(groupEdges[g], 120, groupEdges[g + 1] - groupEdges[g], 240), font, text,
                 Qt::AlignHCenter);
        for (int c = 0; c < 3; ++c) {
            const int left = edges[g * 3 + c];
            makeText(grid, GridColumns()[c], QRect(left, 360, edges[g * 3 + c + 1] - left, 240),
                     font, text, Qt::AlignHCenter);
        }
    }

    // The grid's months, captioned as the window always spelt them.
    QStringList captions = GridMonths();
    // Only the caption changes; the figure names below still come from GridMonths.
    captions[10] = QStringLiteral("Febuary");
    const std::array<QColor, 12> monthColours{
        QColor(192, 0, 0),   text, QColor(0, 192, 0), QColor(0, 0, 128), QColor(128, 0, 128),
        QColor(128, 128, 0), text, QColor(192, 0, 0), QColor(0, 128, 0), QColor(0, 0, 128),
        QColor(128, 0, 128), text};
    for (int row = 0; row <= 12; ++row) {
        const bool year = row == 12;
        // The year row sits at 3480, where a thirteenth month row would be; July (row 3) sits at
        // 600 + 240 × 3 = 1320.
        const int top = year ? 3480 : 600 + 240 * row;
        const QString rowName = year ? QStringLiteral("year") : GridMonths()[row];
        const QColor colour = year ? QColor(0, 0, 192) : monthColours[row];
        if (!year)
            makeText(grid, captions[row], QRect(0, top, 1185, 240), font, colour, Qt::AlignRight);
        for (int g = 0; g < 4; ++g) {
            for (int c = 0; c < 3; ++c) {
                const int left = edges[g * 3 + c];
                const bool yearTuitionTotal = year && g == 0 && c == 0;
                // Each cell stops 60 twips short of its right edge, clear of the line; April
                // Transport Received spans 5280 to 6240 − 60, 900 twips wide.
                addFigure(grid, GridCell(rowName, GridGroups()[g], GridColumns()[c]),
                          QRect(left, top, edges[g * 3 + c + 1] - left - 60, 240),
                          yearTuitionTotal ? QColor(0, 0, 255) : colour);
            }
        }
    }
}

// Every figure starts as "0"; a second figure of the same name would replace the first in
// m_figures.
QLabel* DashboardWindow::addFigure(QWidget* parent, const QString& name, const QRect& twips,
                                   const QColor& colour, Qt::Alignment alignment) {
    QLabel* label = makeText(parent, QStringLiteral("0"), twips, figureFont(), colour, alignment);
    label->setObjectName(name);
    m_figures.insert(name, label);
    return label;
}

void DashboardWindow::refresh() {
    showFigures(ComputeFigures(ReadDashboard(
        DbConnection(), m_databasePath, Shared().CurrentSession, Clock::today(), &m_cashBook)));
}

// fitFigure runs after setText because it measures the new text; figures absent from the texts are
// left untouched.
void DashboardWindow::showFigures(const FigureTexts& texts) {
    for (auto text = texts.constBegin(); text != texts.constEnd(); ++text) {
        if (QLabel* label = m_figures.value(text.key())) {
            label->setText(text.value());
            fitFigure(label);
        }
    }
}

// An unknown name gives an empty string.
QString DashboardWindow::figure(const QString& name) const {
    const QLabel* label = m_figures.value(name);
    return label ? label->text() : QString();
}

void DashboardWindow::tick() {
    refreshSafely();
    // The next refresh comes a whole interval after this one ended.
    m_timer->start(kRefreshInterval);
}

void DashboardWindow::refreshSafely() {
    // Runs from the timer and from a replaced-data signal: nothing may leave it.
    try {
        // With the connection closed nothing is read and the figures keep their texts; tick still
        // rearms the timer.
        if (DbConnection().isOpen())
            refresh();
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("The dashboard's refresh stopped: %1")
                       .arg(QString::fromUtf8(error.what())));
    }
}

void DashboardWindow::reloadData() {
    // A restored database may name another school.
    m_caption->setText(Shared().SchoolName + QStringLiteral(" at a Glance"));
    // Forgotten before the refresh, so the first reading of the new data sums the book from
    // scratch.
    m_cashBook.forget();
    refreshSafely();
}

void DashboardWindow::setRefreshEnabled(bool enabled) {
    // Pauses bracket every closing of the connection.
    m_cashBook.forget();
    if (enabled)
        m_timer->start(kRefreshInterval);
    else
        m_timer->stop();
}

void DashboardWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    centreFrame();
}

void DashboardWindow::centreFrame() {
    // The window's pixel size is converted to twips so the centring is worked out in the same
    // units as kFrameTwips, then converted back.
    const QPoint at = centredFramePosition(pixelsToTwips(size()), kFrameTwips);
    m_frame->setGeometry(QRect(twipsToPixels(at), twipsToPixels(kFrameTwips)));
}

} // namespace qm
