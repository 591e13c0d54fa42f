// Handlers of the cel-animation, particle and digit-sheet opcodes (124-144),
// the number width (75) and the tone opcodes (220-225).
#pragma once

int OpSetNumberWidth();
int OpLoadCelAnim();
int OpSetCelOffset();
int OpStartCelAnim();
int OpFinishCelAnim();
int OpFreeCelAnim();
int OpCelRedrawSwitch();
int OpLoadSpriteSheet();
int OpAllocSprites();
int OpPlaceSprite();
int OpRemoveSprite();
int OpRedrawSprites();
int OpFreeParticleEffect();
int OpSetParticleClip();
int OpAllocParticles();
int OpSetParticle();
int OpSetParticleMotion();
int OpParticlesSwitch();
int OpEndParticleEffect();
int OpLoadDigitSheet();
int OpDrawNumber();
int OpFreeDigitSheets();
int OpLoadToneTable();
int OpFreeToneTable();
int OpLoadToneMap();
int OpFreeToneMap();
int OpApplyToneRect();
int OpApplyToneCel();
