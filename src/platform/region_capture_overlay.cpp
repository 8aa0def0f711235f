/*
 * Implements the overlay capture. Every screen is grabbed, then one full-screen window per screen
 * shows its frozen grab. All windows feed mouse and key events into one shared CaptureSelection
 * held in global logical coordinates, and each change to it repaints every window. The first
 * accept or cancel emits finished; the capture coroutine awaits it, then closes the windows, plans
 * the region from the grabs and saves it.
 */
#include "region_capture_overlay.h"

#include "region_capture_geometry.h"
#include "signal_awaiter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace platform {

// A new press drops any earlier rectangle, so each drag starts over from its own anchor.
void CaptureSelection::press(QPoint global) {
    m_anchor = global;
    m_rect = QRect();
    m_dragging = true;
    emit changed();
}

void CaptureSelection::drag(QPoint global) {
    if (!m_dragging)
        return;
    m_rect = dragRectangle(m_anchor, global);
    emit changed();
}

void CaptureSelection::accept() {
    // Enter with nothing selected leaves the overlay open. Once finished, neither accept nor
    // cancel emits again, so finished fires at most once.
    if (m_finished || m_rect.isEmpty())
        return;
    m_finished = true;
    m_accepted = true;
    emit finished();
}

void CaptureSelection::cancel() {
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

CaptureOverlayWindow::CaptureOverlayWindow(QScreen *screen, QImage frozen, CaptureSelection *selection)
    : m_frozen(std::move(frozen)), m_selection(selection) {
    // Left to the window manager (no bypass), so that it gives the overlay the keyboard.
    setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setScreen(screen);
    setGeometry(screen->geometry());
    setCursor(Qt::CrossCursor);
    setTitle(QStringLiteral("Select a region"));
    // The connection uses this window as its context, so it is dropped when the window is
    // destroyed, before the selection goes out of scope.
    connect(selection, &CaptureSelection::changed, this, [this] { update(); });
}

void CaptureOverlayWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect local(QPoint(0, 0), size());
    painter.drawImage(local, m_frozen);
    // The selection, in this window's coordinates: whatever of it lies on this screen.
    const QRect selected = m_selection->rect().translated(-geometry().topLeft()).intersected(local);
    const QColor veil(0, 0, 0, 110);
    if (selected.isEmpty()) {
        painter.fillRect(local, veil);
    } else {
        // The veil covers only what lies outside the selection, so the chosen part shows the
        // frozen picture undimmed.
        QRegion outside = QRegion(local).subtracted(selected);
        for (const QRect &r : outside)
            painter.fillRect(r, veil);
        painter.setPen(QPen(QColor(0x29, 0x79, 0xff), 2));
        painter.drawRect(selected.adjusted(0, 0, -1, -1));
    }
    // The hint on a dark plate, legible over any screen.
    const QString hint = QStringLiteral("Drag to select a region. Enter takes it, Esc cancels.");
    QRect plate = painter.fontMetrics().boundingRect(hint).adjusted(-12, -6, 12, 6);
    plate.moveTo(local.center().x() - plate.width() / 2, 16);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 180));
    painter.drawRoundedRect(plate, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(plate, Qt::AlignCenter, hint);
}

// Mapping to global coordinates keeps a drag that crosses screens in one space. A right-click
// cancels, like Esc.
void CaptureOverlayWindow::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        m_selection->press(mapToGlobal(event->position().toPoint()));
    else if (event->button() == Qt::RightButton)
        m_selection->cancel();
}

void CaptureOverlayWindow::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton)
        m_selection->drag(mapToGlobal(event->position().toPoint()));
}

// Release only updates the rectangle; taking it needs Enter, so the member can redraw before
// confirming.
void CaptureOverlayWindow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        m_selection->drag(mapToGlobal(event->position().toPoint()));
}

void CaptureOverlayWindow::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_selection->accept();
        break;
    case Qt::Key_Escape:
        m_selection->cancel();
        break;
    default:
        QRasterWindow::keyPressEvent(event);
    }
}

QCoro::Task<std::optional<CapturedRegion>> OverlayRegionCapture::capture(QString path) {
    // Grab everything before the first overlay appears over it.
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<ScreenGrab> grabs;
    QList<QImage> images;
    for (QScreen *screen : screens) {
        // grabWindow(0) grabs the whole screen. If any screen fails, the capture gives up before
        // showing anything.
        const QImage image = screen->grabWindow(0).toImage();
        if (image.isNull())
            co_return std::nullopt;
        grabs.append({screen->geometry(), screen->devicePixelRatio(), image.size()});
        images.append(image);
    }
    // With no screens, nothing was grabbed and no window could take the keyboard.
    if (screens.isEmpty())
        co_return std::nullopt;

    CaptureSelection selection;
    std::vector<std::unique_ptr<CaptureOverlayWindow>> windows;
    // The window under the cursor gets the keyboard. When the cursor is on no screen, the first
    // window gets it.
    QScreen *pointed = QGuiApplication::screenAt(QCursor::pos());
    CaptureOverlayWindow *focused = nullptr;
    for (int i = 0; i < screens.size(); ++i) {
        windows.push_back(std::make_unique<CaptureOverlayWindow>(screens[i], images[i], &selection));
        windows.back()->showFullScreen();
        if (screens[i] == pointed || !focused)
            focused = windows.back().get();
    }
    focused->requestActivate();
    co_await nextSignal(&selection, &CaptureSelection::finished);
    // Closing the overlays before saving takes them off the screen. The grabs predate them, so the
    // overlays never appear in the result.
    windows.clear();
    if (!selection.isAccepted())
        co_return std::nullopt;
    // The selection is in logical coordinates, like the grabs' geometries, so the plan cuts device
    // pixels out of each frozen image.
    co_return saveCapturedRegion(assembleRegion(planRegionCapture(selection.rect(), grabs), images), path);
}

}  // namespace platform
