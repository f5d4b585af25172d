/*
 * Provides the widget layer: a Gothic font helper, window placement, fixed dialogs, a docking
 * layout, and self-painted panel, label, button, status bar, check box and group box. SetAlign
 * installs a TAlignLayout on a child's parent when needed and docks the child in it. The layout's
 * setGeometry carves the parent's rectangle in passes (top, bottom, left, right, client), then
 * realigns the nested containers so hidden windows are laid out too. The layout also watches each
 * docked child being shown or hidden and lays out again at once. The controls paint from their
 * palettes and turn a left press and release inside the widget into a clicked signal.
 */
#include "platform/widgets/Controls.h"

#include "platform/widgets/Font.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

// The face goes through SubstituteFontFace. The SansSerif style hint guides Qt's choice of
// fallback when that face is missing.
QFont GothicFont(int pixelHeight, bool bold) {
    QFont font(SubstituteFontFace(QStringLiteral("ＭＳ Ｐゴシック")));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// Keeps a window reachable. A strip of height grip at its top must lie wholly on one screen, with
// at least keep pixels of it visible; otherwise the position is moved onto the nearest screen.
// With no screens, the wanted point is returned unchanged.
QPoint ReachablePosition(QPoint wanted, QSize size, int grip, int keep, const QList<QRect>& screens) {
    if (screens.isEmpty()) return wanted;
    const int w = std::max(1, size.width());
    // keep is capped at the width, so a window narrower than keep must be fully visible across.
    keep = std::min(keep, w);
    const QRect strip(wanted, QSize(w, std::max(1, grip)));
    for (const QRect& screen : screens) {
        const QRect on = strip & screen;
        // The strip must lie whole in height on this one screen, not split over two screens.
        if (on.width() >= keep && on.height() == strip.height()) return wanted;
    }
    // The screen nearest to where it was meant to be.
    auto distance = [&](const QRect& r) {
        // This is the squared distance from wanted to the nearest point of each screen, and zero
        // when wanted lies inside it. It is computed in 64 bits so squaring large offsets cannot
        // overflow.
        const qint64 dx = std::clamp(static_cast<qint64>(wanted.x()), static_cast<qint64>(r.left()),
                                     static_cast<qint64>(r.right())) - wanted.x();
        const qint64 dy = std::clamp(static_cast<qint64>(wanted.y()), static_cast<qint64>(r.top()),
                                     static_cast<qint64>(r.bottom())) - wanted.y();
        return dx * dx + dy * dy;
    };
    const QRect screen = *std::min_element(screens.begin(), screens.end(),
                                           [&](const QRect& a, const QRect& b) { return distance(a) < distance(b); });
    // The window may hang off either side as long as keep pixels stay on the screen. For example,
    // a screen at x 0 with width 1920, w = 400 and keep = 100 give x from -300 to 1820.
    const int minX = screen.left() - (w - keep), maxX = screen.left() + screen.width() - keep;
    // The top may not rise above the screen, and the grip strip must end on it.
    const int maxY = screen.top() + screen.height() - std::max(1, grip);
    // std::max keeps each clamp's lower bound no greater than its upper bound when the window or
    // grip is larger than the screen.
    return QPoint(std::clamp(wanted.x(), minX, std::max(minX, maxX)),
                  std::clamp(wanted.y(), screen.top(), std::max(screen.top(), maxY)));
}

void SetupFixedDialog(QDialog& dialog, const QString& caption, int clientWidth, int clientHeight) {
    dialog.setWindowTitle(caption);
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setFixedSize(clientWidth, clientHeight);
    // Children inherit this 12-pixel Gothic font unless they set their own.
    dialog.setFont(GothicFont(12));
}

// ---- TAlignLayout ----

TAlignLayout::TAlignLayout(QWidget* parent) : QLayout(parent) {
    // Docked children fill their room edge to edge, with no margin or gap.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // With no size constraint, the layout never resizes its parent widget.
    setSizeConstraint(QLayout::SetNoConstraint);
}

TAlignLayout::~TAlignLayout() {
    // The layout owns each QWidgetItem. Deleting an item leaves its widget with the parent.
    for (Item& item : FItems) delete item.LayoutItem;
}

// Docks a child, changes its alignment, or, with alNone, undocks it. Docking a child the first
// time makes it a child of the layout and installs this layout as its event filter.
void TAlignLayout::Dock(QWidget* child, TAlign align) {
    auto it = std::find_if(FItems.begin(), FItems.end(),
                           [child](const Item& i) { return i.LayoutItem->widget() == child; });
    if (align == TAlign::alNone) {
        if (it != FItems.end()) {
            delete it->LayoutItem;
            FItems.erase(it);
        }
    } else if (it != FItems.end()) {
        it->Align = align;
    } else {
        addChildWidget(child);
        child->installEventFilter(this);
        // The order of FItems is the order within each pass, so earlier items sit nearer the edge.
        FItems.push_back({new QWidgetItem(child), align});
    }
    invalidate();
}

TAlign TAlignLayout::AlignOf(const QWidget* child) const {
    for (const Item& item : FItems)
        if (item.LayoutItem->widget() == child) return item.Align;
    return TAlign::alNone;
}

// Items added through QLayout directly fill the client area.
void TAlignLayout::addItem(QLayoutItem* item) { FItems.push_back({item, TAlign::alClient}); }

QLayoutItem* TAlignLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? FItems[index].LayoutItem : nullptr;
}

// Ownership of the item passes to the caller; it is not deleted here.
QLayoutItem* TAlignLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = FItems[index].LayoutItem;
    FItems.erase(FItems.begin() + index);
    return item;
}

QSize TAlignLayout::sizeHint() const {
    // The hint is the parent's current size, so the layout never asks the parent to grow or
    // shrink.
    return parentWidget() ? parentWidget()->size() : QSize(0, 0);
}

void TAlignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int left = rect.left(), top = rect.top();
    int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
    std::vector<QWidget*> placed;
    // Top and bottom bars take the full width first. Left and right panes then get the height left
    // between the bars, and client items fill the rest.
    static const TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                                   TAlign::alClient};
    for (TAlign pass : order) {
        for (const Item& item : FItems) {
            // Hidden widgets report isEmpty and take no room.
            if (item.Align != pass || item.LayoutItem->isEmpty()) continue;
            placed.push_back(item.LayoutItem->widget());
            QWidget* w = item.LayoutItem->widget();
            // The free size is clamped at zero, so an overfull edge gives zero-sized widgets
            // rather than negative ones. For example, a 300x200 parent with a 30-high top bar and
            // a 50-wide left pane gives the pane (0,30,50,170) and the client (50,30,250,170).
            const int width = std::max(0, right - left), height = std::max(0, bottom - top);
            switch (pass) {
            case TAlign::alTop:
                // A top bar keeps its own height and stretches across the free width, then the
                // free area starts below it.
                w->setGeometry(left, top, width, w->height());
                top += w->height();
                break;
            case TAlign::alBottom:
                w->setGeometry(left, bottom - w->height(), width, w->height());
                bottom -= w->height();
                break;
            case TAlign::alLeft:
                w->setGeometry(left, top, w->width(), height);
                left += w->width();
                break;
            case TAlign::alRight:
                w->setGeometry(right - w->width(), top, w->width(), height);
                right -= w->width();
                break;
            // Several client items all get the same free rectangle and overlap one another.
            case TAlign::alClient:
                w->setGeometry(left, top, width, height);
                break;
            case TAlign::alNone:
                break;
            }
        }
    }
    // A hidden window gets no resize events: place the nested docked
    // controls now, so the layout holds whether shown or not.
    for (QWidget* w : placed) Realign(w);
}

bool TAlignLayout::eventFilter(QObject* watched, QEvent* event) {
    // A docked control shown or hidden frees or takes its room at once.
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) && parentWidget() &&
        AlignOf(static_cast<QWidget*>(watched)) != TAlign::alNone)
        setGeometry(parentWidget()->rect());
    // The event is not consumed, so it still reaches the child.
    return QLayout::eventFilter(watched, event);
}

// A child without a parent is left alone. Undocking from a parent without a TAlignLayout creates
// no layout.
void SetAlign(QWidget* child, TAlign align) {
    QWidget* parent = child->parentWidget();
    if (!parent) return;
    auto* layout = dynamic_cast<TAlignLayout*>(parent->layout());
    if (!layout) {
        if (align == TAlign::alNone) return;
        // Constructed with the parent, the layout becomes that parent's layout when it has none
        // yet.
        layout = new TAlignLayout(parent);
    }
    layout->Dock(child, align);
    // Lays the parent out now rather than waiting for its next resize.
    Realign(parent);
}

void Realign(QWidget* container) {
    // Activated, the layout also follows every later resize of its container.
    if (auto* layout = dynamic_cast<TAlignLayout*>(container->layout())) {
        layout->activate();
        // The container's own rect is used, and setGeometry in turn realigns each container docked
        // within it.
        layout->setGeometry(container->rect());
    }
}

// ---- TPanel ----

TPanel::TPanel(QWidget* parent, const QString& name) : QFrame(parent) {
    setObjectName(name);
    // The background is filled with the palette's Window colour, which SetColor sets.
    setAutoFillBackground(true);
}

void TPanel::SetCaption(const QString& caption) {
    // An unchanged caption does not trigger a repaint.
    if (caption == FCaption) return;
    FCaption = caption;
    update();
}

void TPanel::SetBevelOuter(TBevel bevel) {
    FBevelOuter = bevel;
    update();
}

void TPanel::SetBevelInner(TBevel bevel) {
    FBevelInner = bevel;
    update();
}

void TPanel::SetColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

namespace {

// Draws one pixel of bevel around r and shrinks r by a pixel, so a second call draws just inside
// the first. A raised bevel is light at the top left, and a lowered one swaps the two colours.
// Rectangles under 2 pixels across are left alone.
void DrawBevel(QPainter& p, QRect& r, TBevel bevel, const QPalette& pal) {
    if (bevel == TBevel::bvNone || r.width() < 2 || r.height() < 2) return;
    const QColor light = bevel == TBevel::bvRaised ? pal.color(QPalette::Light) : pal.color(QPalette::Mid);
    const QColor dark = bevel == TBevel::bvRaised ? pal.color(QPalette::Mid) : pal.color(QPalette::Light);
    p.setPen(light);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(dark);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
}

}  // namespace

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    // The outer bevel is drawn first and the inner one inside it. The caption is centred in what
    // is left.
    DrawBevel(p, r, FBevelOuter, palette());
    DrawBevel(p, r, FBevelInner, palette());
    if (!FCaption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, FCaption);
    }
}

void TPanel::mousePressEvent(QMouseEvent* event) {
    // A left press is remembered so that the release can tell a click from a release that started
    // elsewhere.
    FPressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press and a left release with the pointer still inside the panel.
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    QFrame::mouseReleaseEvent(event);
    if (click) emit clicked();
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    QFrame::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // The double click is this panel's: a panel around it (the fortune panel
    // around its header) does not get it as well.
    event->accept();
    emit doubleClicked();
}

// ---- TLabel ----

TLabel::TLabel(QWidget* parent, const QString& name, const QString& caption) : QLabel(parent) {
    setObjectName(name);
    setAutoFillBackground(false);
    // The translucent background lets the parent's painting show behind the caption.
    setAttribute(Qt::WA_TranslucentBackground);
    // Captions, names and entries: never read as HTML.
    setTextFormat(Qt::PlainText);
    SetCaption(caption);
}

void TLabel::SetCaption(const QString& caption) {
    setText(caption);
    // The label resizes to fit each new caption.
    adjustSize();
}

void TLabel::SetFontColor(const QColor& color) {
    QPalette pal = palette();
    // Active and inactive share the colour, so a change of window focus does not recolour the
    // caption.
    pal.setColor(QPalette::Active, QPalette::WindowText, color);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, color);
    // A disabled caption is grey whatever its colour, so that it reads as off.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, DisabledTextColor());
    setPalette(pal);
}

QColor TLabel::FontColor() const { return palette().color(QPalette::Active, QPalette::WindowText); }

QColor TLabel::DisabledTextColor() { return QColor(0x9A, 0x9A, 0x9A); }

void TLabel::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
    // The base handler is not called. Listeners get the press event itself through mousePressed.
    emit mousePressed(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click) emit clicked();
}

void TLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click gives one clicked, from the first press and release, and one doubleClicked.
    // The second press arrives here instead of in mousePressEvent, so FPressed is still false at
    // the second release.
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

// ---- TButton ----

TButton::TButton(QWidget* parent, const QString& name, const QString& caption) : QPushButton(caption, parent) {
    setObjectName(name);
}

// A flat 3D face: light top and left edges and dark bottom and right edges, swapped while pressed,
// with the caption shifted one pixel down and right.
void TButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    const bool down = isDown();
    p.fillRect(r, palette().color(QPalette::Button));
    p.setPen(palette().color(down ? QPalette::Dark : QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(down ? QPalette::Light : QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // A disabled caption is drawn in the Mid colour.
    p.setPen(palette().color(isEnabled() ? QPalette::ButtonText : QPalette::Mid));
    p.setFont(font());
    p.drawText(r.translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---- TStatusBar ----

TStatusBar::TStatusBar(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    setAutoFillBackground(true);
    // The bar starts with one panel spanning its full width.
    SetPanelCount(1);
}

void TStatusBar::SetPanelCount(int count, const std::vector<int>& widths) {
    // Changing the count clears every panel's text. A negative count gives no panels.
    FTexts.assign(std::max(count, 0), QString());
    FWidths = widths;
    update();
}

void TStatusBar::SetPanelText(int index, const QString& text) {
    // at() throws for an index out of range. Unchanged text does not trigger a repaint.
    if (FTexts.at(index) == text) return;
    FTexts.at(index) = text;
    update();
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    int x = 0;
    for (int i = 0; i < PanelCount(); ++i) {
        const bool last = i + 1 == PanelCount();
        // Each panel takes its width from FWidths. The last panel, and any panel past the end of
        // FWidths, takes all the width that remains. For example, a width of 500, FWidths {100,
        // 150} and three panels give 0-100, 100-250 and 250-500.
        const int w = last || i >= static_cast<int>(FWidths.size()) ? width() - x : FWidths[i];
        // The frame starts 2 pixels from the top, with a 2-pixel gap before the next panel. It is
        // dark at the top left, so it looks sunken.
        QRect r(x, 2, w - 2, height() - 2);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, FTexts[i]);
        x += w;
        if (last) break;
    }
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(QWidget* parent, const QString& name) : QCheckBox(parent) { setObjectName(name); }

// The whole widget, caption area included, counts as the button, not just the box.
bool TCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool on = isEnabled();
    // The box is a square with the smaller dimension as its side, centred vertically.
    const int side = std::min(width(), height());
    const QRect box(0, (height() - side) / 2, side, side);
    // The box is white when enabled, light grey while pressed and paler grey when disabled.
    p.fillRect(box, on ? (isDown() ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white)) : QColor(0xF0, 0xF0, 0xF0));
    p.setPen(on ? QColor(0x40, 0x40, 0x40) : QColor(0xA0, 0xA0, 0xA0));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(box.adjusted(1, 1, -2, -2));
    }
    if (!isChecked()) return;
    // The mark: a short stroke down and a long one up, two pixels wide.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Boxes smaller than 10 pixels get a 1-pixel pen.
    p.setPen(QPen(on ? QColor(Qt::black) : QColor(0x90, 0x90, 0x90), side >= 10 ? 2.0 : 1.0, Qt::SolidLine,
                  Qt::SquareCap, Qt::MiterJoin));
    const qreal s = side, x = box.x(), y = box.y();
    // The points are fractions of the side. For side 16 at (0,0) they are (4,8), (6.72,10.88) and
    // (12,4.8).
    const QPointF mark[] = {{x + s * 0.25, y + s * 0.5}, {x + s * 0.42, y + s * 0.68}, {x + s * 0.75, y + s * 0.3}};
    p.drawPolyline(mark, 3);
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(const QString& title, QWidget* parent, const QString& name) : QGroupBox(title, parent) {
    setObjectName(name);
}

QRect TGroupBox::FrameRect() const {
    // The frame's top sits at half the font height, so the title straddles the top line.
    const int top = fontMetrics().height() / 2;
    return QRect(0, top, width(), height() - top);
}

void TGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = FrameRect();
    const QFontMetrics fm = fontMetrics();
    // The title starts at x = 8. The gap in the top line runs from titleLeft - 2 to titleLeft +
    // titleWidth, and an empty title leaves no gap.
    const int titleLeft = 8, titleWidth = title().isEmpty() ? 0 : fm.horizontalAdvance(title()) + 4;
    // Etched: a dark line with a light one one pixel right and below; the
    // top line leaves a gap for the title.
    auto etch = [&](const QColor& colour, int d) {
        p.setPen(colour);
        // For d = 0 the grey rectangle ends two pixels short of the frame's right and bottom
        // edges. d = 1 shifts the white one a pixel down and right, just inside those edges.
        const QRect r = frame.adjusted(d, d, d - 2, d - 2);
        p.drawLine(r.left(), r.top(), titleLeft - 2, r.top());
        p.drawLine(titleLeft + titleWidth, r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    };
    etch(QColor(0xA0, 0xA0, 0xA0), 0);
    etch(QColor(Qt::white), 1);
    // The title colour comes from the Active group when enabled and from the Disabled group
    // otherwise.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(QRect(titleLeft, 0, titleWidth, fm.height()), Qt::AlignCenter, title());
}
