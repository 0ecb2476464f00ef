// The drawing control's view: drawing units to window pixels, Y up.
//
// A window pixel (sx, sy) (y down, from the top left) is first taken to the
// Y-up client frame (px, py) = (sx, height − sy); the drawing point is then
// ((px + m_dOffsetX) / m_dZoom, (py + m_dOffsetY) / m_dZoom).
#pragma once

#include "Ordaline/CadModel.h"

#include <algorithm>
#include <cmath>

namespace ordaline {

class ViewTransform {
public:
    double m_dOffsetX = 0;   // client pixels
    double m_dOffsetY = 0;
    double m_dZoom = 1;      // pixels per drawing unit
    int m_iWidth = 1;        // client size in pixels
    int m_iHeight = 1;

    // The zoom never leaves these bounds: beyond them a double loses the
    // pixel (far in) or the drawing shrinks to nothing (far out).
    static constexpr double kMinZoom = 1e-9;
    static constexpr double kMaxZoom = 1e9;

    void SetClientSize(int width, int height) {
        // Keep the drawing point at the top-left corner where it was.
        const CadPoint topLeft = ScreenToWorld(0, 0);
        m_iWidth = std::max(width, 1);
        m_iHeight = std::max(height, 1);
        m_dOffsetY = topLeft.y * m_dZoom - m_iHeight;
    }

    CadPoint ScreenToWorld(double sx, double sy) const {
        return {(sx + m_dOffsetX) / m_dZoom, ((m_iHeight - sy) + m_dOffsetY) / m_dZoom};
    }
    void WorldToScreen(double x, double y, double& sx, double& sy) const {
        sx = x * m_dZoom - m_dOffsetX;
        sy = m_iHeight - (y * m_dZoom - m_dOffsetY);
    }
    double ScreenX(double x) const { return x * m_dZoom - m_dOffsetX; }
    double ScreenY(double y) const { return m_iHeight - (y * m_dZoom - m_dOffsetY); }
    // A length in pixels as drawing units.
    double ToWorld(double pixels) const { return pixels / m_dZoom; }

    // Zooms by `factor` keeping the drawing point under (sx, sy) fixed.
    void ZoomAt(double sx, double sy, double factor) {
        if (!(factor > 0) || !std::isfinite(factor)) return;
        const CadPoint anchor = ScreenToWorld(sx, sy);
        const double zoom = std::clamp(m_dZoom * factor, kMinZoom, kMaxZoom);
        if (zoom == m_dZoom) return;
        m_dZoom = zoom;
        m_dOffsetX = anchor.x * m_dZoom - sx;
        m_dOffsetY = anchor.y * m_dZoom - (m_iHeight - sy);
    }

    // Moves the picture by (dx, dy) window pixels (y down, as the mouse moves).
    void PanBy(double dx, double dy) {
        m_dOffsetX -= dx;
        m_dOffsetY += dy;
    }

    // Fits the box into the client area less `right` and `bottom` pixels,
    // with `margin` (a fraction) left on every side. An empty or degenerate
    // box is centred at the current zoom.
    void FitBox(double x1, double y1, double x2, double y2, double margin = 0.05, int right = 0, int bottom = 0) {
        FitBoxIn(x1, y1, x2, y2, margin, 0, 0, m_iWidth - right, m_iHeight - bottom);
    }

    // The same into the part of the client area from (left, top), `width`
    // by `height` pixels (window pixels, y down).
    void FitBoxIn(double x1, double y1, double x2, double y2, double margin, int left, int top, int width, int height) {
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        const double w = std::max(width, 1), h = std::max(height, 1);
        const double bw = x2 - x1, bh = y2 - y1;
        double zoom = m_dZoom;
        if (bw > 0 || bh > 0) {
            const double zx = bw > 0 ? w * (1 - 2 * margin) / bw : kMaxZoom;
            const double zy = bh > 0 ? h * (1 - 2 * margin) / bh : kMaxZoom;
            zoom = std::min(zx, zy);
        }
        m_dZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
        const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
        // The box's centre at the centre of the part.
        m_dOffsetX = cx * m_dZoom - (left + w / 2);
        m_dOffsetY = cy * m_dZoom - (m_iHeight - (top + h / 2));
    }

    bool operator==(const ViewTransform&) const = default;
};

}  // namespace ordaline
