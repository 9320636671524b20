#pragma once
// The image document's notifications for objects that only follow the page
// image when it turns or is mirrored.

#include "Pixwell.h"

class CPDFTransformListener : public IImageDocumentNotification {
public:
    void OnBeforeResolutionChange(IImageDocument*) override {}
    void OnResolutionChanged(IImageDocument*) override {}
    void OnBeforeTransform(IImageDocument*, int, int) override {}
    // rotation: 0 none, 1 right, 2 left, 3 upside down; flags bit 1 (value
    // 2): mirrored left to right after the turn.
    void OnTransformed(IImageDocument* document, int rotation, int flags) override = 0;
    void OnBeforeModify(IImageDocument*) override {}
    void OnModified(IImageDocument*) override {}
};
