// Handlers of the layer and text-canvas opcodes (237-271) and of the
// keyframe-track opcodes (272-289).
#pragma once

// Each handler reads its own operands from the script position in encoding order and returns 0.
// The script position must end on the next opcode.
int OpLayerMode();
int OpLayerDisplay();
int OpSetClipRect();
int OpCreateBlankLayer();
int OpCreateImageLayer();
int OpCopyLayer();
int OpResizeLayer();
int OpCaptureScreenLayer();
int OpDrawImageOnLayer();
int OpDrawLayerOnLayer();
int OpFillLayer();
int OpLoadLayerMask();
int OpPatternLayerMask();
int OpClearLayerMask();
int OpLayerFollowsView();
int OpSetViewOffset();
int OpMoveViewOffset();
int OpSetLayerParent();
int OpSetLayerVisible();
int OpShowLayer();
int OpSetLayerProperties();
int OpSetLayerPosition();
int OpSetLayerPriority();
int OpSetLayerOpacity();
int OpSetLayerScale();
int OpSetLayerMaskLevel();
int OpSetLayerBlend();
int OpLayerBackdrop();
int OpClearPresented();
// An id of kAllLayers frees every layer.
int OpDestroyLayer();
int OpPresentLayers();
int OpTextCanvasSwitch();
int OpTextCanvasInUse();
int OpComposeTextCanvas();
int OpLayerTextRect();

// These handlers edit and play per-layer keyframe tracks. Keys are built with the setters, then
// started, waited on or finished.
int OpClearLayerKeys();
int OpSetTrackState();
int OpNextLayerKey();
int OpSelectLayerKey();
int OpSetLayerKey();
int OpSetKeyPosition();
int OpSetKeyPriority();
int OpSetKeyOpacity();
int OpSetKeyScale();
int OpSetKeyMaskLevel();
int OpSetKeyScroll();
int OpSetKeyTiming();
int OpLayerAutoDestroy();
int OpLayerTrackLoop();
int OpPlayLayerTrack();
int OpWaitLayerTrack();
int OpFinishLayerTrack();
int OpApplyLayerKey();

// The flying-mesh effect over the layers (opcodes 290-295).
int OpSetup3D();
// Takes a resource reference operand.
int OpLoadMesh();
int OpLoadMeshTexture();
int OpStartFlyers();
int OpStopFlyers();
int OpEnd3D();
