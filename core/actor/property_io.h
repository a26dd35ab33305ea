// The actor property format: the process-wide property I/O state and the primitives every class's
// archive routine calls; each primitive reads or writes its value depending on the current mode.
#pragma once

#include "core/math/vector.h"
#include "core/set/actor_ref.h"

class CBox;
class CClothList;
class CDeformableModelInstance;
class CInStream;
class CKeyFramedModelInstance;
class CMotionController;
class CQuaternion;
class COutStream;
class CVantorActor;

enum PropertyMode { ePropNone = 0, ePropLoad = 1, ePropSave = 2 };

// The state of the block being processed; save and load set it and restore it afterwards, so blocks
// may nest. Other block writers (the inventory) use the indent and primitives while a save or load runs.
int propertyMode();
CInStream* propertyInStream();
COutStream* propertyOutStream();
CVantorActor* propertyActor();
const char* propertyIndent();
void propertyIndentIn();  // one tab deeper
void propertyIndentOut(); // one tab less, never below empty
// Saved games are written with comments off: property lines carry their value alone.
void setPropertyCommentsOff(int off);
int propertyCommentsOff();

// Errors of the property format end the program. A tool that must survive bad input (the fuzz target)
// may install a hook that does not return to the reader (it throws); then it calls resetPropertyIo.
using PropertyErrorHook = void (*)(const char* message);
void setPropertyErrorHook(PropertyErrorHook hook);
void resetPropertyIo();
// The property format's error for the block being read or written (a class's own lists use it).
[[noreturn]] void propertyFormatError(const char* description, const char* typeWord);

// Writes one actor block: "{ <class> "<name>"", its properties one tab deeper, "} <class> "<name>"".
void saveActorProperties(CVantorActor* actor, COutStream* stream);
// Reads one actor block into an existing actor of the block's class (compared without regard to case).
void loadActorProperties(CVantorActor* actor, CInStream* stream);

// Tells visit of every actor reference the actors' blocks list (carried items' blocks included), in block
// order, as a save at the current versions would write them; nothing is written, and the loaded versions
// and the console are left as they were. `owner` is the actor whose block holds the reference. visit may
// end the program (a check) but must not create or free actors.
using ActorRefVisitor = void (*)(CVantorActor* owner, const ActorRef& ref, const char* description,
                                 void* context);
void visitActorReferences(CVantorActor* const* actors, int count, ActorRefVisitor visit, void* context);
// True while a visit runs (the mode reads as a save): a block that prints lines of its own, and holds no
// reference among them, may leave them out.
int propertyVisiting();

// Primitives: (value, description). The description is only a comment in the text; reading is positional.
// The reader's fatal error for an int property whose value lies outside its table (a count read from
// outside); the test hook sees it like any other property error.
[[noreturn]] void propertyValueError(const char* description);

void propFloat(float* value, const char* description);
void propInt(int* value, const char* description);
void propVector(CVector* value, const char* description);
void propEulerOrient(CVector* orient, const char* description); // written pitch, bank, heading
void propLocation(CVector* position, int* setIndex, const char* description);
void propQuaternion(CQuaternion* value, const char* description); // w, x, y, z in memory order
// Quoted text; a read is cut to size - 1 characters and always terminated.
void propString(char* text, int size, const char* description);
// As propString; the comment marks the text for translators.
void propLocalizedString(char* text, int size, const char* description);
void propActorRef(ActorRef* ref, const char* description);
void propKeyFramedModel(CKeyFramedModelInstance* instance, const char* description);
void propDeformableModel(CDeformableModelInstance* instance, const char* description);

// Sub-blocks: "{ // <description>", the contents one tab deeper, "}".
void propMotionState(CMotionController* controller, const char* description);
void propSimBoxState(CBox* box, const char* description);
void propPartStatus(CDeformableModelInstance* instance, const char* description);
void propClothList(CClothList* list, const char* description);
// A rule list's texts (the event folder's CRuleList reads and writes itself with it): the count, then one
// "condition" => "action" line a rule; at most maxRules are kept, each text in textSize characters.
void propRuleTexts(int* ruleCount, char* conditions, char* actions, int maxRules, int textSize,
                   const char* description);
