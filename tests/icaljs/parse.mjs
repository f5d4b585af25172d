// Reads iCalendar files with ical.js (the parser Thunderbird uses) and prints
// what it makes of them, one JSON line per file: the calendar's own
// properties and every event. A file it cannot read prints its error and
// ends the run with a failure.
//
//   node parse.mjs ICALJS_FOLDER FILE...
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, ...files] = process.argv.slice(2);
const ICAL = createRequire(join(folder, 'package.json'))('ical.js');

// yyyymmdd of a date, as the program writes it.
const day = (t) => String(t.year).padStart(4, '0') + String(t.month).padStart(2, '0') + String(t.day).padStart(2, '0');

let failed = false;
for (const file of files) {
  try {
    const calendar = new ICAL.Component(ICAL.parse(readFileSync(file, 'utf8')));
    const events = calendar.getAllSubcomponents('vevent').map((vevent) => {
      const event = new ICAL.Event(vevent);
      return {
        uid: event.uid,
        start: day(event.startDate),
        end: day(event.endDate),
        allDay: event.startDate.isDate,
        summary: event.summary,
        transp: vevent.getFirstPropertyValue('transp'),
        stamp: vevent.getFirstPropertyValue('dtstamp')?.toString() ?? null,
      };
    });
    const value = (name) => calendar.getFirstPropertyValue(name)?.toString() ?? null;
    console.log(JSON.stringify({
      file,
      name: value('x-wr-calname'),
      refresh: value('refresh-interval'),
      ttl: value('x-published-ttl'),
      events,
    }));
  } catch (error) {
    failed = true;
    console.log(JSON.stringify({ file, error: String(error) }));
  }
}
process.exit(failed ? 1 : 0);
