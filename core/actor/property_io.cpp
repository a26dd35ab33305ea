/*
 * Reads and writes actors as indented text blocks, using one archive routine per actor for both
 * directions. saveActorProperties and loadActorProperties set the shared state, mode, stream and
 * actor, and then call archive, whose prop calls act according to that state. Values are matched
 * by position, not by description, so archive has to list them in the same order for saving and
 * loading. visitActorReferences uses the same routines a third way, as a save that writes nothing
 * and reports only the references. A scope object restores the shared state afterwards, which lets
 * blocks nest.
 */
#include "core/actor/property_io.h"

#include "core/actor/actor.h"
#include "core/actor/mission_actors.h"
#include "core/base/fatal.h"
#include "core/math/quaternion.h"
#include "core/model/box.h"
#include "core/model/cloth.h"
#include "core/model/deformable_instance.h"
#include "core/model/keyframed_manager.h"
#include "engine/toolkit/edittool.h"
#include "support/stream/stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// The block in progress. A save has only out set and a load only in, so a prop call has to look at
// mode before it touches a stream.
struct SPropertyState {
    CInStream* in = nullptr;
    COutStream* out = nullptr;
    int mode = ePropNone;
    CVantorActor* actor = nullptr;
};

SPropertyState gState;
// While visitActorReferences runs: who is told of each reference the blocks list.
struct SReferenceVisit {
    ActorRefVisitor visit = nullptr;
    void* context = nullptr;
};
// A null visit function means that no visit is running.
SReferenceVisit gVisit;
// A visit runs the archive routines as a save, but only the references are looked at: every other
// primitive is skipped without formatting anything.
bool visiting() {
    // The mode is tested too because a load started during a visit leaves gVisit set; its values
    // still have to be read for real.
    return gVisit.visit != nullptr && gState.mode == ePropSave;
}

constexpr int kMaxIndent = 63;
// Holds one tab per level and is printed in front of each line; gIndentLength is kept beside it so
// that the terminator can be moved without measuring the text.
char gIndent[kMaxIndent + 1] = "";
int gIndentLength = 0;

// The state of the block being read or written, put back when the block ends, also when a fatal error
// unwinds it (a caller that survives a fatal, as a test does, finds no block half open).
class CPropertyScope {
  public:
    CPropertyScope() : state_(gState), visit_(gVisit), indentLength_(gIndentLength) {}
    ~CPropertyScope() {
        gState = state_;
        gVisit = visit_;
        gIndentLength = indentLength_;
        // Tabs of a deeper level may still be in the buffer, so moving the terminator back is what
        // shortens the text.
        gIndent[gIndentLength] = 0;
    }
    CPropertyScope(const CPropertyScope&) = delete;
    CPropertyScope& operator=(const CPropertyScope&) = delete;

  private:
    SPropertyState state_;
    SReferenceVisit visit_;
    int indentLength_;
};
// Not part of the saved scope: the setting lasts across blocks until setPropertyCommentsOff
// changes it.
int gCommentsOff = 0;
PropertyErrorHook gErrorHook = nullptr;

[[noreturn]] void propertyFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats the message once, cut at 1023 characters, so that the hook and FATAL get the same text.
// The hook runs first because nothing after FATAL would be reached.
void propertyFatal(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (gErrorHook) gErrorHook(message);
    // Passed as an argument and not as the format, since actor names and descriptions in the
    // message may contain percent signs.
    FATAL("%s", message);
}

const char* orUnknown(const char* text) {
    return text ? text : "(unknown)";
}

const char* actorClassName(const CVantorActor* actor) {
    return actor->getActorType()->name;
}

[[noreturn]] void propertyError(const char* description, const char* typeWord) {
    const CVantorActor* actor = gState.actor;
    // The word is put together from its stem, "sav" or "load", plus "ing". Any mode other than
    // saving is reported as loading.
    propertyFatal("Error %sing actor property.\nActor name: %s\nActor type: %s\nProperty description: %s\n"
                  "Property type: %s\n",
                  gState.mode == ePropSave ? "sav" : "load", actor ? actor->name : "(unknown)",
                  actor ? actorClassName(actor) : "(unknown)", orUnknown(description), typeWord);
}

[[noreturn]] void actorPointerError(const char* description) {
    propertyFatal("Error reading actor pointer.\nOwner: %s\nDescription: %s\n",
                  gState.actor ? gState.actor->name : "(unknown)", orUnknown(description));
}

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads up to and including the next line feed; false when the data ends first.
bool skipLine() {
    for (;;) {
        int c = gState.in->get();
        if (c < 0) return false;
        if (c == '\n') return true;
    }
}

// Skips white space; the first other byte is left unread. Answers it, or a negative code at the end.
int skipSpace() {
    for (;;) {
        int c = gState.in->peek();
        // Line feeds count as white space, so blank lines before a value are passed over as well.
        if (c < 0 || !isSpace(c)) return c;
        gState.in->get();
    }
}

// Reads the text up to the closing double quote (the opening one is already read), keeping at most
// size - 1 characters. False when the data ends before the closing quote.
bool readQuotedRest(char* text, int size) {
    int length = 0;
    for (;;) {
        int c = gState.in->get();
        if (c < 0) {
            text[length] = 0;
            return false;
        }
        if (c == '"') break;
        // Characters beyond the buffer are still read and dropped, so an overlong text is
        // shortened but the stream ends up behind its closing quote. There is no escape character:
        // the first quote ends the text.
        if (length < size - 1) text[length++] = static_cast<char>(c);
    }
    text[length] = 0;
    return true;
}

// White space, then a quoted text; false on a missing quote or the end of the data.
bool readQuoted(char* text, int size) {
    // Leaves an empty text behind when the opening quote is missing.
    text[0] = 0;
    if (skipSpace() != '"') return false;
    gState.in->get();
    return readQuotedRest(text, size);
}

// The value is written; now the rest of the line: a comment unless comments are off.
void endLine(const char* description, const char* typeWord, const char* suffix = nullptr) {
    int result;
    if (gCommentsOff || (!description && !suffix))
        result = printStream(gState.out, "\n");
    else
        result =
            printStream(gState.out, "    // %s%s\n", description ? description : "", suffix ? suffix : "");
    if (result < 0) propertyError(description, typeWord);
}

void checkWrite(int result, const char* description, const char* typeWord) {
    if (result < 0) propertyError(description, typeWord);
}

// Ends the reading of a one-line value. Fewer conversions than wanted is an error, and so is a
// line without a line feed, because the next property has to start on a fresh line.
void finishRead(int converted, int wanted, const char* description, const char* typeWord) {
    if (converted != wanted) propertyError(description, typeWord);
    if (!skipLine()) propertyError(description, typeWord);
}

void saveQuoted(const char* text, const char* description, const char* typeWord,
                const char* suffix = nullptr) {
    checkWrite(printStream(gState.out, "%s\"%s\"", gIndent, text), description, typeWord);
    endLine(description, typeWord, suffix);
}

void loadQuoted(char* text, int size, const char* description, const char* typeWord) {
    if (!readQuoted(text, size)) propertyError(description, typeWord);
    if (!skipLine()) propertyError(description, typeWord);
}

// Opening and closing lines of a sub-block.
void beginSubBlock(const char* description, const char* openWord) {
    if (gState.mode == ePropSave) {
        checkWrite(printStream(gState.out, "%s{ // %s\n", gIndent, description ? description : ""),
                   description, openWord);
        propertyIndentIn();
    } else if (!skipLine()) {
        propertyError(description, openWord);
    }
}

void endSubBlock(const char* description, const char* closeWord) {
    if (gState.mode == ePropSave) {
        propertyIndentOut();
        checkWrite(printStream(gState.out, "%s}\n", gIndent), description, closeWord);
    } else if (!skipLine()) {
        // Skips the line the stream stands on, which is why the loaders of a block's body must
        // stop no later than the closing brace's line.
        propertyError(description, closeWord);
    }
}

// One block line: white space, the opening character, white space, the class name, white space and the
// quoted actor name, then any white space. False when the line does not have that shape.
bool readTagLine(char open, char* className, int classSize, char* actorName, int nameSize) {
    className[0] = actorName[0] = 0;
    if (skipSpace() != open) return false;
    gState.in->get();
    if (skipSpace() < 0) return false;
    int length = 0;
    for (;;) {
        // Peeking leaves the white space after the class name unread, so the quoted name is parsed
        // from there.
        int c = gState.in->peek();
        if (c < 0 || isSpace(c)) break;
        gState.in->get();
        // An overlong class name is cut but read to its end; the cut text then fails the
        // comparison in loadActorProperties unless the class name itself is that short.
        if (length < classSize - 1) className[length++] = static_cast<char>(c);
    }
    className[length] = 0;
    if (!readQuoted(actorName, nameSize)) return false;
    // Moves past the line end, so the first property, or whatever follows the block, is next in
    // the stream.
    skipSpace();
    return true;
}

} // namespace

// Gives callers outside this namespace the standard error for a bad integer; propertyFormatError
// does the same with a type word of their choice.
void propertyValueError(const char* description) {
    propertyError(description, "int");
}

int propertyMode() {
    return gState.mode;
}
int propertyVisiting() {
    return visiting() ? 1 : 0;
}
CInStream* propertyInStream() {
    return gState.in;
}
COutStream* propertyOutStream() {
    return gState.out;
}
CVantorActor* propertyActor() {
    return gState.actor;
}
const char* propertyIndent() {
    return gIndent;
}

void propertyIndentIn() {
    // The text stops growing at 63 tabs, which leaves room for the terminator.
    if (gIndentLength < kMaxIndent) gIndent[gIndentLength++] = '\t';
    gIndent[gIndentLength] = 0;
}

void propertyIndentOut() {
    if (gIndentLength > 0) --gIndentLength;
    gIndent[gIndentLength] = 0;
}

void setPropertyCommentsOff(int off) {
    gCommentsOff = off;
}
int propertyCommentsOff() {
    return gCommentsOff;
}
void setPropertyErrorHook(PropertyErrorHook hook) {
    gErrorHook = hook;
}

// Drops the current block and its indentation. The comment setting and the error hook stay as they
// are.
void resetPropertyIo() {
    gState = SPropertyState();
    gIndentLength = 0;
    gIndent[0] = 0;
}

void saveActorProperties(CVantorActor* actor, COutStream* stream) {
    // A visit already runs at the current versions and leaves the console alone.
    if (!gVisit.visit) setLoadedVersionsToCurrent();
    const char* className = gVisit.visit ? actorClassName(actor) : actor->getClassName();
    // The name is how other actors refer to this one: propActorRef rejects an empty name when
    // loading, so none may be written.
    if (actor->name[0] == 0)
        FATAL("CVantorActor::save - tried to save actor of class %s with no name", className);
    // Written before the state changes, so the opening line has the indentation of the surrounding
    // block. Its result is tested only after the closing line, which is skipped if this write
    // failed.
    int result = printStream(stream, "%s{ %s \"%s\"\n", gIndent, className, actor->name);
    // An archive routine may save another actor inside its own block; the scope hands the outer
    // actor's state back afterwards.
    const CPropertyScope scope;
    gState.in = nullptr;
    gState.out = stream;
    gState.mode = ePropSave;
    gState.actor = actor;
    propertyIndentIn();
    actor->archive();
    propertyIndentOut();
    if (result >= 0) result = printStream(stream, "%s} %s \"%s\"\n", gIndent, className, actor->name);
    if (result < 0) propertyFatal("IO Error after writing actor of type %s", className);
}

void loadActorProperties(CVantorActor* actor, CInStream* stream) {
    const char* className = actor->getClassName();
    char classText[40];
    char nameText[kActorNameSize];
    const CPropertyScope scope;
    gState.in = stream;
    gState.out = nullptr;
    gState.mode = ePropLoad;
    gState.actor = actor;
    // The class has to match before archive runs, because archive would otherwise read another
    // class's lines as its own. Case is ignored.
    if (!readTagLine('{', classText, sizeof classText, nameText, sizeof nameText) ||
        strcasecmp(classText, className) != 0)
        propertyFatal("Start of actor file tag mismatch for class %s", className);
    // The name is set ahead of archive so that errors in the properties can name the actor.
    std::memcpy(actor->name, nameText, sizeof actor->name);
    actor->archive();
    // Repeating class and name at the end catches an archive routine that took too few or too many
    // lines: the stream then does not stand on this actor's closing tag.
    if (!readTagLine('}', classText, sizeof classText, nameText, sizeof nameText) ||
        strcasecmp(classText, className) != 0 || strcasecmp(nameText, actor->name) != 0)
        propertyFatal("End of actor file tag mismatch for class %s name \"%s\"", className, actor->name);
    if (!stream->isOpen()) propertyFatal("IO Error after reading %s \"%s\"", className, actor->name);
}

namespace {
// Takes every byte and keeps none.
class COutStreamNowhere : public COutStream {
  public:
    // Returning 0 avoids the negative values that the writing code here treats as failure.
    int put(int) override { return 0; }
    int write(const void*, int) override { return 0; }
};
} // namespace

void visitActorReferences(CVantorActor* const* actors, int count, ActorRefVisitor visit, void* context) {
    const int types = getActorTypeCount();
    // Archive routines test loadedVersion to skip properties an old file lacks. After loading such
    // a file, references added in later versions would go unvisited, so each type is set to its
    // current version and its former value is kept here.
    std::vector<int> loaded(static_cast<size_t>(types));
    for (int i = 0; i < types; ++i)
        loaded[static_cast<size_t>(i)] = *getActorTypeAt(i)->loadedVersion;
    setLoadedVersionsToCurrent();
    COutStreamNowhere nowhere;
    {
        // The inner block ends the visit before the versions are put back. gVisit is set after the
        // scope has copied the old state, so leaving the block clears it.
        const CPropertyScope scope;
        gVisit = SReferenceVisit{visit, context};
        for (int i = 0; i < count; ++i) {
            // An output stream is supplied although nothing is kept, for archive routines that
            // write to the stream themselves.
            gState = SPropertyState{nullptr, &nowhere, ePropSave, actors[i]};
            actors[i]->archive();
        }
    }
    for (int i = 0; i < types; ++i)
        *getActorTypeAt(i)->loadedVersion = loaded[static_cast<size_t>(i)];
}

void CVantorActor::save(COutStream* stream) {
    saveActorProperties(this, stream);
}
void CVantorActor::load(CInStream* stream) {
    loadActorProperties(this, stream);
}

// The %g format keeps six significant digits, so 0.1234567 is saved as 0.123457 and a reloaded
// value may differ slightly from the one in memory.
void propFloat(float* value, const char* description) {
    if (visiting()) return;
    static const char* const kType = "Floating point value";
    if (gState.mode == ePropSave) {
        checkWrite(printStream(gState.out, "%s%g", gIndent, *value), description, kType);
        endLine(description, kType);
    } else {
        finishRead(scanStream(gState.in, "%f", value), 1, description, kType);
    }
}

void propInt(int* value, const char* description) {
    if (visiting()) return;
    static const char* const kType = "Integer value";
    if (gState.mode == ePropSave) {
        checkWrite(printStream(gState.out, "%s%d", gIndent, *value), description, kType);
        endLine(description, kType);
    } else {
        finishRead(scanStream(gState.in, "%d", value), 1, description, kType);
    }
}

// The commas are part of the format: all three numbers must be present, or the load ends in a
// property error.
void propVector(CVector* value, const char* description) {
    if (visiting()) return;
    static const char* const kType = "3D vector";
    if (gState.mode == ePropSave) {
        checkWrite(printStream(gState.out, "%s%g,%g,%g", gIndent, value->x, value->y, value->z), description,
                   kType);
        endLine(description, kType);
    } else {
        finishRead(scanStream(gState.in, "%f,%f,%f", &value->x, &value->y, &value->z), 3, description, kType);
    }
}

void propEulerOrient(CVector* orient, const char* description) {
    if (visiting()) return;
    static const char* const kType = "Euler PBH orientation";
    if (gState.mode == ePropSave) {
        // The file order is x, z, y, so an orientation of x 1, y 2, z 3 is written as 1,3,2. The
        // load below swaps the same way, and the two have to change together.
        checkWrite(printStream(gState.out, "%s%g,%g,%g", gIndent, orient->x, orient->z, orient->y),
                   description, kType);
        endLine(description, kType);
    } else {
        finishRead(scanStream(gState.in, "%f,%f,%f", &orient->x, &orient->z, &orient->y), 3, description,
                   kType);
    }
}

void propLocation(CVector* position, int* setIndex, const char* description) {
    if (visiting()) return;
    static const char* const kType = "4D location";
    if (gState.mode == ePropSave) {
        // The set index comes first and is an integer, followed by the three coordinates.
        checkWrite(printStream(gState.out, "%s%d,%g,%g,%g", gIndent, *setIndex, position->x, position->y,
                               position->z),
                   description, kType);
        endLine(description, kType);
    } else {
        finishRead(scanStream(gState.in, "%d,%f,%f,%f", setIndex, &position->x, &position->y, &position->z),
                   4, description, kType);
    }
}

void propQuaternion(CQuaternion* value, const char* description) {
    if (visiting()) return;
    static const char* const kType = "Quaternion";
    if (gState.mode == ePropSave) {
        // w is written before x, y and z, so the rotation with w 1 and the rest 0 appears as
        // 1,0,0,0.
        checkWrite(printStream(gState.out, "%s%g,%g,%g,%g", gIndent, value->w, value->x, value->y, value->z),
                   description, kType);
        endLine(description, kType);
    } else {
        finishRead(scanStream(gState.in, "%f,%f,%f,%f", &value->w, &value->x, &value->y, &value->z), 4,
                   description, kType);
    }
}

// size counts the terminator, so a loaded text keeps at most size - 1 characters; a longer one is
// cut without an error.
void propString(char* text, int size, const char* description) {
    if (visiting()) return;
    if (gState.mode == ePropSave)
        saveQuoted(text, description, "String");
    else
        loadQuoted(text, size, description, "String");
}

// The mark is written inside the line's comment, so it is left out when comments are off, and the
// load is the same as for propString.
void propLocalizedString(char* text, int size, const char* description) {
    if (visiting()) return;
    if (gState.mode == ePropSave)
        saveQuoted(text, description, "String", " !LOCALIZE!");
    else
        loadQuoted(text, size, description, "String");
}

void propActorRef(ActorRef* ref, const char* description) {
    if (gState.mode == ePropSave) {
        // This is the one prop call that does not return at once during a visit, since references
        // are what the visitor wants. Each is reported with its owner and description, and nothing
        // is written.
        if (visiting()) {
            gVisit.visit(gState.actor, *ref, description, gVisit.context);
            return;
        }
        int result;
        // Markers are tested first and saved as eight hex digits without quotes. The quotes around
        // the other two forms are what the load uses to tell them apart.
        if (ref->isMarker())
            result = printStream(gState.out, "%s%08x", gIndent, ref->markerValue());
        else if (!ref->get())
            result = printStream(gState.out, "%s\"(none)\"", gIndent);
        else
            result = printStream(gState.out, "%s\"%s\"", gIndent, ref->get()->name);
        if (result >= 0) {
            if (description)
                result = printStream(gState.out, "\t\t// %s\n", description);
            else
                result = printStream(gState.out, "\n");
        }
        if (result < 0) propertyError(description, "Actor reference");
        return;
    }
    int c = skipSpace();
    // The first character decides the form: a quote starts an actor's name or "(none)", anything
    // else has to be a marker in hex.
    if (c == '"') {
        gState.in->get();
        char name[256];
        if (!readQuotedRest(name, sizeof name) || name[0] == 0) actorPointerError(description);
        if (strcasecmp(name, "(none)") == 0) {
            *ref = ActorRef();
        } else if (CVantorActor* actor = gMissionActors->findActor(name)) {
            *ref = ActorRef(actor);
        } else {
            char warning[512];
            std::snprintf(
                warning, sizeof warning,
                "WARNING.  Can't find actor '%s' in %s property %s.  (Please note this in a bug report...)",
                name, gState.actor ? gState.actor->name : "(unknown)", orUnknown(description));
            CEditorTools::showError("%s", warning);
            *ref = ActorRef();
        }
    } else {
        // Only the marker values are kept in unquoted form; any other number would be a stale address.
        unsigned int value = 0;
        if (scanStream(gState.in, "%x", &value) != 1 || value < ActorRef::kFirstMarker)
            actorPointerError(description);
        *ref = ActorRef::marker(value);
    }
    if (!skipLine()) actorPointerError(description);
}

void propKeyFramedModel(CKeyFramedModelInstance* instance, const char* description) {
    if (visiting()) return;
    if (gState.mode == ePropSave) {
        saveQuoted(instance->getModelName(), description, "String");
    } else {
        // Sized like the instance's own name field, so a name is cut to what that field can hold.
        char name[sizeof instance->modelName];
        loadQuoted(name, sizeof name, description, "String");
        // The name goes through setModelName and not straight into the field, and only after the
        // line was read without error.
        instance->setModelName(name);
    }
}

void propDeformableModel(CDeformableModelInstance* instance, const char* description) {
    if (visiting()) return;
    if (gState.mode == ePropSave) {
        saveQuoted(instance->getModelName(), description, "String");
    } else {
        char name[sizeof instance->modelName];
        loadQuoted(name, sizeof name, description, "String");
        instance->setModelName(name);
    }
}

// The controller writes and reads its own lines between the braces. Its load must stop at or
// before the closing brace's line, since endSubBlock skips one line.
void propMotionState(CMotionController* controller, const char* description) {
    if (visiting()) return;
    beginSubBlock(description, "motion state info opening brace");
    if (gState.mode == ePropSave)
        controller->save(gState.out, gIndent);
    else
        controller->load(gState.in);
    endSubBlock(description, "motion state info closing brace");
}

void propSimBoxState(CBox* box, const char* description) {
    if (visiting()) return;
    beginSubBlock(description, "sim box state info opening brace");
    if (gState.mode == ePropSave)
        box->save(gState.out, gIndent);
    else if (!box->load(gState.in))
        propertyError(description, "sim box state");
    endSubBlock(description, "sim box state info closing brace");
}

void propPartStatus(CDeformableModelInstance* instance, const char* description) {
    if (visiting()) return;
    beginSubBlock(description, "part status opening brace");
    if (gState.mode == ePropSave) {
        const char* kType = "part status entry";
        // The count goes on a line of its own, followed by one row of status values and one row of
        // texture values.
        checkWrite(printStream(gState.out, "%s%d\n", gIndent, kModelPartCount), description, kType);
        for (int pass = 0; pass < 2; ++pass) {
            const int* values = pass == 0 ? instance->partStatus : instance->partTexture;
            checkWrite(printStream(gState.out, "%s", gIndent), description, kType);
            for (int i = 0; i < kModelPartCount; ++i)
                checkWrite(printStream(gState.out, "%d ", values[i]), description, kType);
            checkWrite(printStream(gState.out, "\n"), description, kType);
        }
    } else {
        int count = 0;
        if (scanStream(gState.in, "%d", &count) != 1) propertyError("description", "part status entry");
        // Both arrays are reset first, so with a count smaller than kModelPartCount the parts
        // without an entry keep their reset values.
        instance->resetPartStatus();
        instance->resetPartTextures();
        // Only 30 parts exist: a larger count in a file is read through and its surplus dropped.
        for (int pass = 0; pass < 2; ++pass) {
            int* values = pass == 0 ? instance->partStatus : instance->partTexture;
            const char* type = pass == 0 ? "part status entry" : "part texture entry";
            for (int i = 0; i < count; ++i) {
                int value;
                if (scanStream(gState.in, "%d", &value) != 1) propertyError("description", type);
                if (i < kModelPartCount) values[i] = value;
            }
            // Moves to the next row, or after the second row to the closing brace, where
            // endSubBlock expects the stream.
            skipSpace();
        }
    }
    endSubBlock(description, "part status info closing brace");
}

void propClothList(CClothList* list, const char* description) {
    if (visiting()) return;
    beginSubBlock(description, "Cloth list opening brace");
    if (gState.mode == ePropSave) {
        checkWrite(printStream(gState.out, "%s%d // clothCount\n", gIndent, list->count), description,
                   "cloth count");
        for (int i = 0; i < list->count && i < kMaxCloths; ++i)
            checkWrite(printStream(gState.out, "%s\"%s\"\n", gIndent, list->names[i]), description,
                       "cloth filename entry");
    } else {
        int count = 0;
        // The rest of the line holds the clothCount comment and has to be skipped, or the first
        // name would be looked for inside it.
        if (scanStream(gState.in, "%d", &count) != 1 || !skipLine())
            propertyError("clothCount", "cloth count");
        list->count = 0;
        for (int i = 0; i < count; ++i) {
            char name[sizeof list->names[0]];
            if (!readQuoted(name, sizeof name)) propertyError(description, "cloth filename entry");
            // After the last name this brings the stream to the closing brace's line.
            skipSpace();
            // Names past kMaxCloths are read and dropped, so the stream stays in step while the
            // list keeps the first ones.
            if (list->count < kMaxCloths) std::memcpy(list->names[list->count++], name, sizeof name);
        }
    }
    endSubBlock(description, "Cloth list closing brace");
}

// Both texts live in flat arrays with textSize bytes per rule, so with a textSize of 256 rule 2
// starts at byte 512. The caller must provide maxRules times textSize bytes in each.
void propRuleTexts(int* ruleCount, char* conditions, char* actions, int maxRules, int textSize,
                   const char* description) {
    if (visiting()) return;
    const size_t size = static_cast<size_t>(textSize);
    beginSubBlock(description, "Rule list opening brace");
    if (gState.mode == ePropSave) {
        checkWrite(printStream(gState.out, "%s%d // ruleCount\n", gIndent, *ruleCount), description,
                   "rule count");
        for (int i = 0; i < *ruleCount && i < maxRules; ++i)
            checkWrite(printStream(gState.out, "%s\"%s\" => \"%s\"\n", gIndent, conditions + i * size,
                                   actions + i * size),
                       description, "rule");
    } else {
        int count = 0;
        if (scanStream(gState.in, "%d", &count) != 1 || !skipLine()) propertyError("ruleCount", "rule count");
        *ruleCount = 0;
        // Each rule is read into these buffers first, so one that turns out malformed, or exceeds
        // maxRules, never reaches the caller's arrays.
        std::vector<char> condition(size), action(size);
        for (int i = 0; i < count; ++i) {
            if (!readQuoted(condition.data(), textSize)) propertyError(description, "rule");
            skipSpace();
            // White space is allowed around the arrow but not between its two characters.
            if (gState.in->get() != '=' || gState.in->get() != '>') propertyError(description, "rule");
            if (!readQuoted(action.data(), textSize)) propertyError(description, "rule");
            skipSpace();
            // Surplus rules are still parsed in full, and a malformed one among them is an error
            // too; they are just not stored.
            if (*ruleCount < maxRules) {
                std::memcpy(conditions + *ruleCount * size, condition.data(), size);
                std::memcpy(actions + *ruleCount * size, action.data(), size);
                ++*ruleCount;
            }
        }
    }
    endSubBlock(description, "Rule list closing brace");
}

void propertyFormatError(const char* description, const char* typeWord) {
    propertyError(description, typeWord);
}
