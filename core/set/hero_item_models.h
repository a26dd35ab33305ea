// The local hero's inventory item models, drawn by the set's frame over the fade. The heroes, who own the
// inventory, lend the drawing at start-up (setHeroItemModelsDraw); until then, and after a null lend,
// nothing is drawn. Main thread only.
#pragma once

void drawHeroItemModels();
void setHeroItemModelsDraw(void (*draw)());
