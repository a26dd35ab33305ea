// What the world asks of the event list: whether a named condition holds ("noLightningFlash", a light's
// "<name>on"), and running script statements (a motion's "signal<n>"). The actor layer lends its event
// list at start-up (setWorldEvents); until then, and after a null lend, no condition holds and nothing runs.
#pragma once

class CWorldEvents {
  public:
    virtual int testCondition(const char*) { return 0; }
    virtual int runScript(const char*) { return 0; }

  protected:
    ~CWorldEvents() = default;
};

// The events in use: the do-nothing set until the actor layer lends its own. Main thread only.
CWorldEvents& worldEvents();
// Lends the events (the caller keeps them alive); null puts the do-nothing set back.
void setWorldEvents(CWorldEvents* lent);
