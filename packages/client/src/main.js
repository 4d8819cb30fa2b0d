import './main.css'

const app = document.getElementById('app')
app.innerHTML = '<main class="welcome"><h1>Korvane</h1><p>Workspace is starting…</p></main>'
