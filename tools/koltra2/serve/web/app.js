// The control center's page: it asks which board the server drives and
// which folder it serves, then starts the panels and the bar that keeps
// the board in view. The Load button loads the motion that the motion
// panel opened.
import { NO_TOKEN, get } from './api.js';
import { chooseMotion, initBoard } from './board.js';
import { initEditor } from './editor/editor.js';
import { initMotions, onMotionOpened, setMotionFacts } from './motion.js';
import { initSimulation } from './sim.js';

function showBoard(board) {
  const kind = document.getElementById('board-kind');
  kind.dataset.kind = board.simulated ? 'simulated' : 'board';
  kind.textContent = board.simulated
    ? 'Simulated board: nothing here moves a servo'
    : 'A board\u2019s own library: calls reach the board';
  document.getElementById('board-words').textContent = board.words;
  document.title = (board.simulated ? 'Simulated board' : 'Board') + ' \u2014 KOLTRA2 control center';
}

async function start() {
  let session;
  try {
    if (NO_TOKEN) {
      throw new Error(NO_TOKEN);
    }
    session = await get('/api/session');
  } catch (error) {
    const offline = document.getElementById('offline');
    offline.hidden = false;
    offline.textContent = error.message;
    return;
  }
  showBoard(session.board);
  setMotionFacts(session.motion);
  onMotionOpened((motion) => chooseMotion(motion.file));
  initBoard(session);
  initEditor();
  initMotions();
  initSimulation(session);
}

start();
