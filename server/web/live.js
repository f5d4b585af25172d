// The live updates (/api/events): every change to the schedule, as it is
// made, is one call of `changed` (a burst of them one reading of the
// month). A lost stream is shown as away; the browser reconnects by itself
// while it can, and a stream it gave up (the session ended, the server
// answered otherwise) is handed to `gaveUp` after a pause.

// A burst of changes within this long is one reading of the month.
const BURST_MS = 100;
// The pause before a stream the browser gave up is asked anew.
const RETRY_MS = 3000;

export class LiveUpdates {
  constructor({ changed, away, gaveUp }) {
    this.onChanged = changed;
    this.onAway = away;
    this.onGaveUp = gaveUp;
    this.source = null;
    this.away = false;
    this.soon = 0;
  }

  get open() {
    return this.source !== null;
  }

  // A change is read a moment later, once with the changes after it.
  changed() {
    clearTimeout(this.soon);
    this.soon = setTimeout(this.onChanged, BURST_MS);
  }

  setAway(away) {
    this.away = away;
    this.onAway(away);
  }

  start() {
    this.stop();
    const source = new EventSource('/api/events');
    this.source = source;
    source.addEventListener('hello', () => {
      // Back after a break: whatever happened meanwhile is read again.
      if (this.away) this.changed();
      this.setAway(false);
    });
    source.addEventListener('reset', () => this.changed());
    source.addEventListener('message', () => this.changed());
    source.addEventListener('error', () => {
      if (this.source !== source) return;
      this.setAway(true);
      if (source.readyState === EventSource.CLOSED) {
        this.stop();
        setTimeout(() => {
          if (!this.open) this.onGaveUp();
        }, RETRY_MS);
      }
    });
  }

  stop() {
    if (this.source) this.source.close();
    this.source = null;
  }
}
