#pragma once
// Inside the Qt backend only: the SoQt examiner viewer the shell's
// ExaminerViewer stands for. On top of what DevicePixelExaminerViewer does
// (draw in the display's own pixels on a scaled desktop) it
//  - offers keyboard events to the scene graph first: in viewing mode SoQt's
//    examiner viewer keeps every key to itself, so the scene's keyboard
//    callback would never run; the viewer gets only what the scene leaves;
//  - lays itself out at the window's real size, whatever order Qt's resize
//    events come in (RealSizeResizeFilter.h);
//  - draws once more after each change of size: on software OpenGL (Mesa
//    under Xvfb, measured) the first frame drawn into a newly laid-out
//    window can be lost, leaving it black until something redraws it, and
//    at rest nothing would;
//  - asks for buffer swaps that do not wait for the display (SwapControl.h),
//    so that the world's timer keeps its beat;
//  - paces frames to the screen's refresh (FramePacer.h), since without the
//    wait every change of the scene would be drawn.
// The overrides are SoQt's own hooks for these; it offers no others.

#include "window/ExaminerViewer.h"
#include "window/qt/DevicePixelExaminerViewer.h"
#include "window/qt/FramePacer.h"

class ExaminerViewer::Viewer : public DevicePixelExaminerViewer {
public:
    explicit Viewer(QWidget *parent);

protected:
    SbBool processSoEvent(const SoEvent *const event) override;
    void sizeChanged(const SbVec2s &size) override;
    void initGraphic() override;
    void redraw() override;
    void actualRedraw() override;

private:
    static void drawLater(void *self, SoSensor *);

    bool redrawAgain = false;
    FramePacer pacer{drawLater, this};
};
