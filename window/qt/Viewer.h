#pragma once
// Inside the Qt backend only: the SoQt examiner viewer the shell's
// ExaminerViewer stands for. On top of what DevicePixelExaminerViewer does
// (draw in the display's own pixels on a scaled desktop) it
//  - offers keyboard events to the scene graph first: in viewing mode SoQt's
//    examiner viewer keeps every key to itself, so the scene's keyboard
//    callback would never run; the viewer gets only what the scene leaves;
//  - but not the repeats of a held key, which go to the viewer alone (an
//    arrow key held still pans): SoQt makes each repeat a press of its own,
//    so a p held past the repeat delay (660 ms on X) would start and stop
//    the simulation over and over, and a quick press whose release reaches
//    the X server that late (a busy machine, a slow remote link) would come
//    out as two: the simulation started and stopped at once;
//  - lays itself out at the window's real size, whatever order Qt's resize
//    events come in (RealSizeResizeFilter.h);
//  - draws once more after each change of size: on software OpenGL (Mesa
//    under Xvfb, measured) the first frame drawn into a newly laid-out
//    window can be lost, leaving it black until something redraws it, and
//    at rest nothing would;
//  - asks for buffer swaps that do not wait for the display (SwapControl.h),
//    so that the world's timer keeps its beat;
//  - paces frames to the screen's refresh (window/FramePacer.h), since without the
//    wait every change of the scene would be drawn.
// The overrides are SoQt's own hooks for these; it offers no others.

#include "window/ExaminerViewer.h"
#include "window/qt/DevicePixelExaminerViewer.h"
#include "window/FramePacer.h"

class ExaminerViewer::Viewer : public DevicePixelExaminerViewer {
public:
    explicit Viewer(QWidget *parent);

protected:
    void processEvent(QEvent *event) override;
    SbBool processSoEvent(const SoEvent *const event) override;
    void sizeChanged(const SbVec2s &size) override;
    void initGraphic() override;
    void redraw() override;
    void actualRedraw() override;

private:
    static void drawLater(void *self, SoSensor *);

    bool keyRepeats = false;  // while a Qt event is translated: it is a held key's repeat
    bool redrawAgain = false;
    FramePacer pacer{drawLater, this};
};
