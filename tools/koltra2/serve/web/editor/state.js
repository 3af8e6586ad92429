// The editor's state: the open motion's model, and the history of its
// changes, each a step that can be undone and redone. A change is taken
// whole (commit); a slider that moves makes the model "live" until its
// change is taken. The model on disk changes only when it is saved.
export const KEPT_CHANGES = 500;

export class EditorState {
  // `model` as opened; `history` the undo and redo of the same file saved
  // and opened again, when there is one.
  constructor(model, history) {
    this.model = model;
    this.committed = JSON.stringify(model);
    this.saved = this.committed;
    this.undo = history ? history.undo : [];
    this.redo = history ? history.redo : [];
    this.live = false;
  }

  // Takes the model as it stands as one change; true when it is one.
  commit() {
    const now = JSON.stringify(this.model);
    this.live = false;
    if (now === this.committed) {
      return false;
    }
    this.undo.push(this.committed);
    if (this.undo.length > KEPT_CHANGES) {
      this.undo.shift();
    }
    this.redo = [];
    this.committed = now;
    return true;
  }

  canUndo() {
    return this.undo.length > 0;
  }

  canRedo() {
    return this.redo.length > 0;
  }

  // One step back, or forward again; false when there is none.
  stepBack() {
    return this.step(this.undo, this.redo);
  }

  stepForward() {
    return this.step(this.redo, this.undo);
  }

  step(from, to) {
    if (from.length === 0) {
      return false;
    }
    to.push(this.committed);
    this.committed = from.pop();
    this.model = JSON.parse(this.committed);
    return true;
  }

  // Whether the motion differs from the file as opened or last saved.
  unsaved() {
    return this.live || this.committed !== this.saved;
  }

  // The history, to keep across the saved file's opening again.
  history() {
    return { undo: this.undo, redo: this.redo };
  }
}
