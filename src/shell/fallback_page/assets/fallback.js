// Until the full interface is built in, this page shows the live preview: it pulls one
// preview frame packet at a time ("KSTRPF01", 32-digit evidence identity, JPEG bytes).
const statusLine = document.getElementById('status');
const preview = document.getElementById('preview');

async function call(command, args = {}) {
  const response = await fetch(`/ipc/${command}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(args),
  });
  if (!response.ok) throw await response.json();
  const type = response.headers.get('Content-Type') || '';
  return type.startsWith('application/octet-stream') ? response.arrayBuffer() : response.json();
}

async function pull(targetFps) {
  let shown = null;
  for (;;) {
    const started = performance.now();
    try {
      const packet = new Uint8Array(await call('get_preview_frame'));
      const blob = new Blob([packet.subarray(40)], { type: 'image/jpeg' });
      const url = URL.createObjectURL(blob);
      preview.src = url;
      if (shown) URL.revokeObjectURL(shown);
      shown = url;
    } catch (error) {
      statusLine.textContent = error && error.message ? error.message : String(error);
    }
    const wait = 1000 / targetFps - (performance.now() - started);
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, wait)));
  }
}

call('get_system_status')
  .then((status) => {
    statusLine.textContent =
      `${status.frameSource} · ${status.frameWidth} × ${status.frameHeight} · ${status.targetFps} fps`;
    document.title = 'KESTRUM Studio';
    pull(status.targetFps);
  })
  .catch((error) => {
    statusLine.textContent = `Not connected: ${error && error.message ? error.message : error}`;
  });
