#pragma once
// Region capture by our own overlay (X11 and Windows): every screen is grabbed first, then
// a frameless full-screen window on each shows its frozen picture; the member drags a
// rectangle (across screens if need be), Enter takes it, Esc cancels.

#include "region_capture.h"

#include <QImage>
#include <QObject>
#include <QRasterWindow>
#include <QRect>

class QScreen;

namespace platform {

// The drag shared by the overlay windows, in logical screen coordinates.
class CaptureSelection : public QObject {
    Q_OBJECT
public:
    QRect rect() const { return m_rect; }
    bool isAccepted() const { return m_accepted; }

    void press(QPoint global);
    void drag(QPoint global);
    // Takes the selection when there is one.
    void accept();
    void cancel();

signals:
    void changed();
    void finished();

private:
    QPoint m_anchor;
    QRect m_rect;
    bool m_dragging = false;
    bool m_accepted = false;
    bool m_finished = false;
};

class CaptureOverlayWindow : public QRasterWindow {
    Q_OBJECT
public:
    CaptureOverlayWindow(QScreen *screen, QImage frozen, CaptureSelection *selection);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QImage m_frozen;
    CaptureSelection *m_selection;
};

class OverlayRegionCapture : public RegionCapture {
public:
    QCoro::Task<bool> isAllowed() override { co_return true; }
    QCoro::Task<bool> requestAccess() override { co_return true; }
    QCoro::Task<std::optional<CapturedRegion>> capture(QString path) override;
};

}  // namespace platform
