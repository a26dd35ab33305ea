// The set file's own model (fixed scenery at the origin): the set frees it before it loads a set, loads the
// one the set file names, and draws it in its scene pass. The models lend it at start-up (setSetModel);
// until then, and after a null lend, there is none: nothing loads and nothing draws.
#pragma once

class CSetModel {
  public:
    virtual void free() {}
    virtual void load(const char*) {}
    // Whether a model is loaded with faces to draw.
    virtual int hasFaces() { return 0; }
    // Draws the model with the renderer and the set's lighting as they stand.
    virtual void draw() {}

  protected:
    ~CSetModel() = default;
};

// The set model in use: the empty one until the models lend their own. Main thread only.
CSetModel& setModel();
// Lends the set model (the caller keeps it alive); null puts the empty one back.
void setSetModel(CSetModel* lent);
