// The set model the set file names (when its setModelOn is set): the models lend it to the set, which
// frees, loads and draws it through core/set/set_model.h.
#pragma once

class CKeyFramedModel;
extern CKeyFramedModel gSetKeyFramedModel;
